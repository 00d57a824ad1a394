// Asked by the build before anything is compiled: does the built-in image's
// file name preset a model, and does that model take its length? The answer
// comes from the program's own rules, so the build and the worker never differ.
//
//   image_rule_check NAME LENGTH   -> prints the model, exit 0; or the refusal, exit 1

#include <cstdio>
#include <cstdlib>

#include "catalogue/catalogue.h"
#include "update/image_limit.h"
#include "update/preset.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: image_rule_check NAME LENGTH\n");
    return 2;
  }
  const char* name = argv[1];
  char* end = nullptr;
  const unsigned long long length = std::strtoull(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || length > 0xFFFFFFFFull) {
    std::fprintf(stderr, "bad length: %s\n", argv[2]);
    return 2;
  }
  if (!PresetModelFromImageName(name, nullptr)) {
    std::printf(
        "the file name must start with a model name and '_' "
        "(e.g. KQ200_v1.12.10_20220613_01.bin); known models:");
    for (const auto& model : plcList) std::printf(" %s", model);
    std::printf("\n");
    return 1;
  }
  const char* model = SelectedModelName();
  if (const char* refusal = ImageSizeRefusal(model, static_cast<uint32_t>(length)).text) {
    std::printf("%s refuses %llu bytes: \"%s\"\n", model, length, refusal);
    return 1;
  }
  std::printf("%s\n", model);
  return 0;
}
