#pragma once
// The image linked into plcburn at build time (resources/native_image.cpp).

#include "update/builtin_image.h"

BuiltInImage& NativeBuiltInImage();
