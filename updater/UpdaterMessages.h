#pragma once
// Quillon's private window messages and its scheduling timer.
#include "WinMessages.h"

// wParam: task kind (high word), bytes of the chunk just written (low word); lParam: the task.
constexpr UINT WM_DOWNLOAD_PROGRESS = 0x464;
// wParam: task kind (high word), result code (low word); lParam: the task.
constexpr UINT WM_DOWNLOAD_DONE = 0x465;
// wParam: the file name of a program to close (text, alive during the send).
constexpr UINT WM_ADD_PROGRAM_TO_CLOSE = 0x52C;
constexpr UINT_PTR ID_TIMER_SCHEDULE = 1000;

// Task kinds.
constexpr int TASK_UPDATE_LIST = 1;
constexpr int TASK_LISTED_FILE = 2;
