#pragma once
// The Windows API for the files that call it: <windows.h> without its min and max macros, which
// would break std::min, std::max and numeric_limits<...>::max() in every file after it. Include
// this instead of <windows.h>, before any header that needs <windows.h> first (shellapi.h,
// sddl.h). On other systems it includes nothing.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
