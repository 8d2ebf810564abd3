// The three run modes, chosen from the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/travailleur.h"

namespace vandrake::app {

// Runs the pipeline on every pending request of every company; none after a scan failure, whose
// cause is on standard error.
std::optional<std::vector<model::resultatBalayage>> balayerToutesLesSocietes();

// The scan's step over the files it listed, in order; a file that another process holds is left
// out, one gone since the listing is answered FICHIER_INTROUVABLE and nothing is made for it.
std::vector<model::resultatBalayage> traiterListe(const std::vector<std::string>& fichiers);

// The whole program, given its arguments (the program's name left out); answers the exit
// status.
int executer(const std::vector<std::string>& arguments);

} // namespace vandrake::app
