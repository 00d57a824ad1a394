#include "cli/image/image_guards.h"

#include <cctype>

#include "cli/text/safe_text.h"
#include "update/preset.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string Sha256Refusal(const std::string& expectedHex, const ImageIdentity& identity) {
  if (expectedHex.empty()) return "";
  const std::string what = "--expect-sha256: the image " + PrintableName(identity.fileName);
  // A file too large for the model is not hashed: its digest cannot be vouched for.
  if (identity.sha256.empty()) return what + " has no SHA-256 (missing, or larger than the model takes)";
  if (Lower(expectedHex) == identity.sha256) return "";
  return what + " has SHA-256 " + identity.sha256 + ", not " + Lower(expectedHex);
}

std::string ModelRefusal(const std::string& assertedModel, const ImageIdentity& identity) {
  if (assertedModel.empty()) return "";
  // The image's own rule names the model: the text before "_", in any case.
  const char* named = ModelNamedByImage((assertedModel + "_").c_str());
  if (named == nullptr) return "--model " + PrintableName(assertedModel) + ": no such PLC model";
  if (identity.model == named) return "";
  return "--model " + std::string(named) + ": the image " + PrintableName(identity.fileName) +
         " presets " + identity.model;
}
