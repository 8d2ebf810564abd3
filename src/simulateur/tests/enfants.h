// The processes a test forks to write one company together.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vandrake::simulateur {

// Waits for each child; each must have ended with status 0.
inline void attendreEnfants(const std::vector<pid_t>& enfants) {
  for (pid_t enfant : enfants) {
    int statut = -1;
    ::waitpid(enfant, &statut, 0);
    EXPECT_EQ(statut, 0);
  }
}

} // namespace vandrake::simulateur
