#pragma once
// The bootloader version, read for the models whose row says so, is judged
// for the AIO models whose old bootloaders cannot take an AIO firmware.

#include <cstdint>

// The gate's message for the selected model and `version` (high nibble major,
// low nibble minor), or null when the model may be updated.
const char* VersionGateRefusal(uint8_t version);
