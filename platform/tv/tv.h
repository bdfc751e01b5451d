#pragma once
// The text-mode dialog framework: views and groups, windows, dialogs and their
// controls, the application with its desktop, status line and menu bar,
// message boxes, streamable classes, and the screen they draw on (the user's
// terminal, or a virtual screen with a scripted key queue).
#include "platform/tv/app.h"
#include "platform/tv/controls.h"
#include "platform/tv/screen.h"
#include "platform/tv/stream.h"
#include "platform/tv/views.h"
