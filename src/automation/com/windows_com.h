// The Windows SDK headers that COM code needs. Include this instead of them.
#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>
