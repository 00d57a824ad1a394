#pragma once
// How much of an image goes to the bootloader, and the shortest image a model
// can take. A sector model keeps its last 4096 bytes: they are neither erased
// nor sent. An image with nothing to send is no update.

#include <cstdint>

// 4096 for a sector model, 1 for every other.
uint32_t ImageMinimumFor(const char* modelName);

// The bytes of a `length`-byte image that go out for the selected model; 0 for
// an image below its minimum.
uint32_t PayloadLength(uint32_t length);
