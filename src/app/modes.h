// The three run modes, chosen from the command line.
#pragma once

#include <functional>
#include <string>

#include "app/sortie_balayage.h"
#include "model/travailleur.h"
#include "texte/resultat.h"

namespace vandrake::app {

// Runs the pipeline on every pending request of every company, in the order of
// pending::Balayer, and writes the results to `sortie` as one JSON array while they come
// (SortieBalayage). False after a failure to read the root, whose cause is on standard error and
// before which nothing is written, or once a write has failed, after which no other request is
// handled.
bool balayerToutesLesSocietes(const SortieOctets& sortie);

// Takes each result of a scan, in order; a failure stops the scan.
using RecepteurResultats = std::function<Statut(const model::resultatBalayage& resultat)>;

// The scan's step for one file it listed: a file that another process holds is left out, one
// gone since the listing is answered FICHIER_INTROUVABLE and nothing is made for it. The failure
// of `recevoir`, if any.
Statut traiterListee(const std::string& fichier, const RecepteurResultats& recevoir);

// The whole program, given its arguments (the program's name left out); answers the exit
// status.
int executer(const std::vector<std::string>& arguments);

} // namespace vandrake::app
