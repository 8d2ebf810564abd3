/*
 * Opens the accounting application, then the commercial one linked to it, and ties both to one COM
 * initialisation. Open undoes on failure whatever it had done so far; on success it hands
 * everything to a Conn, whose Close undoes it in reverse order. Failures travel as return values,
 * wrapped on the way up with the name of the stage that failed.
 */
#include "sageom/conn.h"

#include <utility>

#include "sageom/helpers.h"
#include "texte/format.h"

namespace vandrake::sageom {
namespace {

using automation::Objet;

constexpr std::string_view cptaProgId = "Objets100c.Cpta.Stream.1";
constexpr std::string_view cptaSecours = "Objets100c.BSCPTAApplication100c";
constexpr std::string_view cialProgId = "Objets100c.Cial.Stream.1";
constexpr std::string_view cialSecours = "Objets100c.BSCIALApplication100c";

Statut ecrireCible(const Objet& application, const model::Connexion& c, std::string_view base) {
  // In this mode both applications receive the same Name, and the database name is not used.
  if (c.mode == "mae") {
    return PutProp(application, "Name", c.mae);
  }
  // The comparison is exact, so "MAE" is refused, before anything is written to the application.
  if (c.mode != "server") {
    return faute("mode de connexion inconnu: {} (attendu {} ou {})", texte::guillemets(c.mode),
                 texte::guillemets("mae"), texte::guillemets("server"));
  }
  if (Statut s = PutProp(application, "CompanyServer", c.serveur); !s) {
    return s;
  }
  if (Statut s = PutProp(application, "CompanyDatabaseName", base); !s) {
    return s;
  }
  if (!c.companyName.empty()) {
    return PutProp(application, "CompanyName", c.companyName);
  }
  return {};
}

Statut ecrireIdentifiants(const Objet& loggable, const model::Connexion& c) {
  if (Statut s = PutProp(loggable, "UserName", c.login); !s) {
    return s;
  }
  // Not PutProp: its text would show the value.
  if (Statut s = loggable.ecrire("UserPwd", {}, Valeur::texte(c.motDePasse)); !s) {
    return s.entourer("UserPwd");
  }
  return {};
}

// One of the two applications: created, then configured and opened (linked first for the
// commercial one). `nom` is "Compta" or "Commercial".
struct Etapes {
  std::string_view nom;
  std::string_view progId;
  std::string_view secours;
  std::string_view base;
};

Resultat<Objet> ouvrirApplication(const Etapes& e, const model::Connexion& c, const Objet* compta) {
  Resultat<Objet> application = createSageObject(e.progId, e.secours);
  if (!application) {
    return application.entourer(fmt::format("création de l'objet {}", e.nom));
  }
  // Null when the accounting application itself is being opened, as it has nothing to link to.
  if (compta != nullptr) {
    if (Statut s = PutProp(*application, "CptaApplication", *compta); !s) {
      return s.entourer("liaison Commercial -> Compta");
    }
  }
  if (Statut s = configureConnexion(*application, c, e.base); !s) {
    return s.entourer(fmt::format("configuration connexion {}", e.nom));
  }
  if (Statut s = CallMethodVoid(*application, "Open"); !s) {
    return s.entourer(fmt::format("ouverture connexion {}", e.nom));
  }
  return application;
}

Statut sonderOuverture(const Objet& application, std::string_view nom) {
  // A state that cannot be read and a state read as closed give two different failures.
  Resultat<bool> ouvert = GetPropBool(application, "IsOpen");
  if (!ouvert) {
    return ouvert.entourer(fmt::format("état {} illisible", nom));
  }
  if (!*ouvert) {
    return faute("{} n'est plus ouvert", nom);
  }
  return {};
}

} // namespace

Resultat<Conn> Open(const model::Connexion& connexion) {
  // COM must be initialised before any object is created. If this fails there is nothing to undo.
  if (Statut s = automation::initialiserCom(); !s) {
    return s.entourer("initialisation COM");
  }
  Resultat<Objet> cpta = ouvrirApplication(
      {"Compta", cptaProgId, cptaSecours, connexion.baseCompta}, connexion, nullptr);
  if (!cpta) {
    // Balances the initialisation above; no Conn exists yet to do it.
    automation::terminerCom();
    return cpta.faute();
  }
  Resultat<Objet> cial = ouvrirApplication(
      {"Commercial", cialProgId, cialSecours, connexion.baseGescom}, connexion, &*cpta);
  if (!cial) {
    // The accounting application is open by now, so it is closed and released first: COM objects
    // must be released before COM ends on their thread.
    closeDispatch(*cpta);
    automation::terminerCom();
    return cial.faute();
  }
  return Conn(std::move(*cpta), std::move(*cial));
}

Statut configureConnexion(const Objet& application, const model::Connexion& connexion,
                          std::string_view base) {
  if (Statut s = ecrireCible(application, connexion, base); !s) {
    return s;
  }
  // No object is no login: the writes below must not go to nothing.
  Resultat<Objet> loggable = GetPropDispatchStrict(application, "Loggable");
  if (!loggable) {
    return loggable.entourer("accès Loggable");
  }
  return ecrireIdentifiants(*loggable, connexion);
}

Resultat<Objet> createSageObject(std::string_view progId, std::string_view secours) {
  Resultat<Objet> objet = automation::creer(progId);
  if (objet) {
    return objet;
  }
  // The first failure is dropped: when both attempts fail, the caller sees the fallback's error.
  return automation::creer(secours);
}

void closeDispatch(Objet& application) {
  // An empty object is skipped, which lets Close run again on a connection already closed.
  if (application) {
    (void)CallMethod(application, "Close");
    application.reinitialiser();
  }
}

// The flag is exchanged, not copied: a plain copy would leave both connections ending the same COM
// initialisation.
Conn::Conn(Conn&& autre) noexcept
    : cpta_(std::move(autre.cpta_)), cial_(std::move(autre.cial_)),
      comInitialise_(std::exchange(autre.comInitialise_, false)) {}

Conn& Conn::operator=(Conn&& autre) noexcept {
  if (this != &autre) {
    // The connection being replaced is closed first, with its own COM initialisation. The
    // self-assignment test above keeps it from closing the one it should keep.
    Close();
    cpta_ = std::move(autre.cpta_);
    cial_ = std::move(autre.cial_);
    comInitialise_ = std::exchange(autre.comInitialise_, false);
  }
  return *this;
}

Conn::~Conn() {
  Close();
}

void Conn::Close() {
  // The commercial application goes first because it is linked to the accounting one.
  closeDispatch(cial_);
  closeDispatch(cpta_);
  if (std::exchange(comInitialise_, false)) {
    automation::terminerCom();
  }
}

Statut Conn::Sonde() const {
  if (Statut s = sonderOuverture(cpta_, "Compta"); !s) {
    return s;
  }
  if (Statut s = sonderOuverture(cial_, "Commercial"); !s) {
    return s;
  }
  Resultat<Objet> fabrique = GetPropDispatchStrict(cpta_, "FactoryCompteG");
  if (!fabrique) {
    return fabrique.entourer("accès FactoryCompteG");
  }
  // Forces a real lookup, which IsOpen does not show to work. Whether the number exists does not
  // matter, only that the call succeeds.
  if (Statut s = CallMethodVoid(*fabrique, "ExistNumero", {"~SONDE~"}); !s) {
    return s.entourer("lecture en base impossible");
  }
  return {};
}

} // namespace vandrake::sageom
