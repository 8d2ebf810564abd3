// The Windows SDK headers that COM code needs. Include this instead of them: the SDK defines
// `interface` as a macro, which would rewrite the member of that name in automation.h.
#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#undef interface
