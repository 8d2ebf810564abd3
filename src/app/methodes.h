// The method table: what a request's method name leads to.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/etapes.h"
#include "app/methode.h"
#include "model/reponse.h"
#include "model/requete.h"
#include "sageom/conn.h"

namespace vandrake::app {

// Runs the method that the request names (compared byte for byte), or answers
// METHODE_INCONNUE. `avantEcriture` is called once the checks pass, before the first write.
model::Reponse aiguiller(const sageom::Conn& conn, const model::Requete& requete, Journal journal,
                         const AvantEcriture& avantEcriture = {});

// The same, checks only: nothing is written.
model::Reponse aiguillerVerification(const sageom::Conn& conn, const model::Requete& requete,
                                     Journal journal);

// The keys of the request's data that its method does not read (see clesInconnues); none for an
// unknown method.
std::vector<std::string> clesNonLues(const model::Requete& requete);

// Whether Sage may hold part of the work of a request answered `reponse`: a success, or a
// failure one of whose codes the method (or every request) declares as possibly coming after a
// write, or whose message says what stays written "dans SAGE".
bool ecritureDansSagePossible(const model::Requete& requete, const model::Reponse& reponse);

// The binding of the data of a request that names `methode` (byte for byte), made while its
// file is parsed; none for an unknown method.
std::shared_ptr<json::detail::Liaison> liaisonPour(std::string_view methode);

// Every row, in the order of the method reference.
const std::vector<Entree>& methodes();

} // namespace vandrake::app
