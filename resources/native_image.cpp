#include "update/native_image.h"

#include <cstdint>

// The image file, assembled into read-only data as it is. The symbols get
// their assembler names exactly (32-bit Windows would put "_" in front of a C
// name), and ELF's hidden visibility where there is ELF.
#if defined(_WIN32)
#define PLCBURN_RODATA ".section .rdata,\"dr\"\n"
#define PLCBURN_HIDDEN(symbol) ""
#define PLCBURN_BACK ".text\n"  // COFF has no .previous; the asm stands before any function
#else
#define PLCBURN_RODATA ".section .rodata\n"
#define PLCBURN_HIDDEN(symbol) ".hidden " symbol "\n"
#define PLCBURN_BACK ".previous\n"
#endif
asm(PLCBURN_RODATA
    ".balign 16\n"
    ".globl plcburn_image_begin\n" PLCBURN_HIDDEN("plcburn_image_begin")
    "plcburn_image_begin:\n"
    ".incbin \"" PLCBURN_IMAGE_PATH "\"\n"
    ".globl plcburn_image_end\n" PLCBURN_HIDDEN("plcburn_image_end")
    "plcburn_image_end:\n" PLCBURN_BACK);

extern "C" const uint8_t plcburn_image_begin[] asm("plcburn_image_begin");
extern "C" const uint8_t plcburn_image_end[] asm("plcburn_image_end");

namespace {

class LinkedImage final : public BuiltInImage {
 public:
  bool Load(ImageBytes* out) override {
    out->data = plcburn_image_begin;
    out->length = static_cast<uint32_t>(plcburn_image_end - plcburn_image_begin);
    return true;
  }
  // The bytes belong to the program; there is nothing to free.
  void Release() override {}
  const char* FileName() const override { return PLCBURN_IMAGE_NAME; }
};

}  // namespace

BuiltInImage& NativeBuiltInImage() {
  static LinkedImage image;
  return image;
}
