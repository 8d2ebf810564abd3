// Step lines of a request, written only when the request has a log.
#pragma once

#include <fmt/format.h>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "applog/logger.h"
#include "model/reponse.h"

namespace vandrake::app {

// The log of the request being handled; null when it could not be created.
using Journal = applog::Logger*;

template <typename... Args>
void logEtape(Journal journal, fmt::format_string<Args...> format, Args&&... args) {
  if (journal != nullptr) {
    journal->Etape(format, std::forward<Args>(args)...);
  }
}

// Called once a request's checks pass, just before its first write: a response stops the
// request there (the request may not be written), none lets the write go on.
using AvantEcriture = std::function<std::optional<model::Reponse>()>;

// A step line already made.
inline void logEtape(Journal journal, std::string_view texte) {
  logEtape(journal, "{}", texte);
}

} // namespace vandrake::app
