#pragma once
// The update worker: one whole update of the built-in image for the selected
// model, from the size check to the final message and the clean-up.

#include "link/link.h"
#include "update/builtin_image.h"
#include "update/operator.h"
#include "update/outcome.h"

// The worker's start argument. On Windows the operator holds the main window
// and the Start Burn button.
struct ParamStruct {
  Operator* ui = nullptr;
  LinkProvider* links = nullptr;
  BuiltInImage* image = nullptr;
};

extern ParamStruct paramStruct;

// Thread body; returns 0 in every case.
unsigned StartBurn(void* param);

// The steps before the link that the worker and the pre-flight check share.
// Loads the image (fin, finEnd, fileLength) and returns its refusal: missing,
// too large, too small or empty for the selected model; text null when taken.
Ending ImageRefusal(BuiltInImage* image);
// Opens the selected model's link: its USB device, or selectedComPort. On
// failure, null, with "CANNOT open ... Port!!!" in `failureText`
// (msg::kLinkFailureSlot bytes; may be null).
Link* OpenSelectedLink(LinkProvider& links, char* failureText);

// Releases the built-in image.
void CloseFile();
