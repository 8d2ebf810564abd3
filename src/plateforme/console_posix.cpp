// POSIX terminals take the bytes as they come.
#include "plateforme/console.h"

namespace vandrake::plateforme {

ConsoleUtf8::ConsoleUtf8() = default;
ConsoleUtf8::~ConsoleUtf8() = default;

} // namespace vandrake::plateforme
