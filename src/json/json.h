// Records bound to JSON by one field list, read with the program's matching rules and written
// in its exact output form.
//
// A record is a plain struct plus its field list, declared once:
//
//   template <> struct vandrake::json::Champs<Erreur> {
//     static constexpr auto liste = std::tuple{
//         champ("code", &Erreur::code),
//         champ("message", &Erreur::message, omisSiVide),
//     };
//   };
//
// Supported members: bool, std::string, integers, double, Brut, Valeur, std::optional, std::vector
// and std::map<std::string, T> of supported types, and records.
#pragma once

#include <any>
#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/valeur.h"
#include "texte/resultat.h"

namespace vandrake::json {

// Whether a field is written when its value is empty (empty text or list, zero, false, absent).
enum Option { toujours, omisSiVide };

template <typename S, typename M> struct Champ {
  std::string_view cle;
  M S::*membre;
  bool omis;
};

template <typename S, typename M>
constexpr Champ<S, M> champ(std::string_view cle, M S::*membre, Option option = toujours) {
  return {cle, membre, option == omisSiVide};
}

// Specialised for every record with `static constexpr auto liste = std::tuple{champ(...), ...}`.
template <typename T> struct Champs;

template <typename T>
concept Enregistrement = requires {
  Champs<T>::liste;
};

namespace detail {
class Liaison;
}

// The raw JSON text of a value, read now and decoded later. Empty when the key was absent;
// "null" when its value was null. It may come with the record that the reader bound from the
// value while it parsed the document, so that the value need not be parsed again.
class Brut {
public:
  Brut() = default;
  // `texte` must be one JSON value in compact form; `liaison`, the value already bound.
  explicit Brut(std::string texte, std::shared_ptr<detail::Liaison> liaison = nullptr)
      : texte_(std::move(texte)), liaison_(std::move(liaison)) {}

  bool absent() const { return texte_.empty(); }
  const std::string& texte() const { return texte_; }
  // `cible` becomes the value bound into a default T, as json::lire binds its text: the record
  // bound during the parse when it is of this type (taken once), otherwise the text read.
  template <typename T> Statut lier(T& cible) const;

private:
  std::string texte_;
  std::shared_ptr<detail::Liaison> liaison_;
};

// Maps of free fields: any JSON values, or texts only.
using ChampsLibres = std::map<std::string, Libre>;
using TextesLibres = std::map<std::string, std::string>;

// Parses one JSON document. A leading byte-order mark is refused.
Resultat<Valeur> analyser(std::string_view texte);

// The compact JSON form of a parsed value.
std::string ecrireValeur(const Valeur& valeur);

namespace detail {

// What a record's reader takes from a member of the document's root object while the text is
// parsed, so that a large list or raw value is never held whole as a tree: each element of a
// list, or the compact text of a raw value.
enum class Diffusion { aucune, elements, texte };

class Liaison;

class Recepteur {
public:
  virtual Diffusion diffusion(std::string_view cle) const = 0;
  // What binds a raw member as its text is written, chosen from the root's members read so
  // far; none to keep the text only.
  virtual std::shared_ptr<Liaison> liaison(std::string_view cle, const Valeur& racine) = 0;
  // `membre` is the member's index in the root object.
  virtual void element(std::size_t membre, std::string_view cle, Valeur&& element) = 0;
  // `liaison`, the one the member was given, has bound the whole value.
  virtual void texte(std::size_t membre, std::string_view cle, std::string&& texte,
                     std::shared_ptr<Liaison> liaison) = 0;
  // Forgets what was received: the text is parsed again from its start.
  virtual void recommencer() = 0;

protected:
  ~Recepteur() = default;
};

// The binding of a raw value into a record while it is parsed: its events go to `recepteur`
// as those of a document of their own, and `finir` takes the value's tree once it is closed.
class Liaison {
public:
  virtual ~Liaison() = default;
  virtual Recepteur& recepteur() = 0;
  virtual void finir(Valeur&& racine) = 0;
};

// As json::analyser; the members that `recepteur` takes are left in the tree as an empty list
// (elements) or null (text).
Resultat<Valeur> analyser(std::string_view texte, Recepteur* recepteur);
// The same on a text given over, parsed in place when it is UTF-8 throughout.
Resultat<Valeur> analyser(std::string&& texte, Recepteur* recepteur);

Faute typeInattendu(const Valeur& source, std::string_view chemin, std::string_view typeCible);
// The same for a numeric field, naming the number read.
Faute nombreInattendu(const Valeur& source, std::string_view chemin, std::string_view typeCible);
std::string cheminChamp(std::string_view parent, std::string_view cle);
// Whether a number literal's magnitude is beyond every double (rather than below the smallest).
bool debordeVersLInfini(std::string_view litteral);
// Index of the field that the key names: exact match first, then without regard to case.
std::size_t trouverCle(const std::string_view* cles, std::size_t nombre, std::string_view cle);
void ecrireTexte(std::string& sortie, std::string_view texte);
Statut ecrireFlottant(std::string& sortie, double valeur);

template <typename T> struct EstVecteur : std::false_type {};
template <typename T> struct EstVecteur<std::vector<T>> : std::true_type {};
template <typename T> struct EstTable : std::false_type {};
template <typename T> struct EstTable<std::map<std::string, T>> : std::true_type {};
template <typename T> struct EstOptionnel : std::false_type {};
template <typename T> struct EstOptionnel<std::optional<T>> : std::true_type {};

template <typename T>
concept Entier = std::integral<T> && !std::same_as<T, bool>;

template <typename T> constexpr std::string_view nomType() {
  if constexpr (std::same_as<T, bool>) {
    return "booléen";
  } else if constexpr (std::same_as<T, std::string>) {
    return "texte";
  } else if constexpr (std::same_as<T, std::int32_t>) {
    return "entier 32 bits";
  } else if constexpr (std::same_as<T, std::int64_t>) {
    return "entier 64 bits";
  } else if constexpr (Entier<T>) {
    return "entier";
  } else if constexpr (std::floating_point<T>) {
    return "nombre";
  } else if constexpr (EstVecteur<T>::value) {
    return "liste";
  } else {
    return "objet";
  }
}

template <typename T> constexpr auto clesDe() {
  return std::apply(
      [](const auto&... champs) {
        return std::array<std::string_view, sizeof...(champs)>{champs.cle...};
      },
      Champs<T>::liste);
}

// Calls `f` with the field of index `indice`.
template <typename T, typename F> void visiterChamp(std::size_t indice, F&& f) {
  std::apply(
      [&](const auto&... champs) {
        std::size_t i = 0;
        ((i++ == indice ? f(champs) : void()), ...);
      },
      Champs<T>::liste);
}

// ---- Reading ----

// The value is consumed: its texts and values move into `cible`, a list's elements are released
// once read.
template <typename T> Statut lireDans(Valeur& source, T& cible, std::string_view chemin);

// What a JSON null does: empties lists, maps and optional values, leaves the others unchanged.
template <typename T> void appliquerNul(T& cible) {
  if constexpr (EstVecteur<T>::value || EstTable<T>::value) {
    cible.clear();
  } else if constexpr (EstOptionnel<T>::value) {
    cible.reset();
  } else if constexpr (std::same_as<T, Valeur>) {
    cible = Valeur{};
  } else if constexpr (std::same_as<T, Brut>) {
    cible = Brut("null");
  }
}

template <Entier T> Statut lireEntier(const Valeur& source, T& cible, std::string_view chemin) {
  const std::string& litteral = source.texte;
  if (source.sorte != Valeur::Sorte::nombre || litteral.find_first_of(".eE") != std::string::npos) {
    return nombreInattendu(source, chemin, nomType<T>());
  }
  T valeur{};
  auto [fin, erreur] = std::from_chars(litteral.data(), litteral.data() + litteral.size(), valeur);
  if (erreur != std::errc() || fin != litteral.data() + litteral.size()) {
    return nombreInattendu(source, chemin, nomType<T>());
  }
  cible = valeur;
  return {};
}

Statut lireFlottant(const Valeur& source, double& cible, std::string_view chemin);

// A root member read while the text was parsed: the list or raw value, or the first failure.
struct Recu {
  std::any valeur; // a list
  Brut brut;       // a raw value, held in place
  std::optional<Faute> faute;
};
using Recus = std::map<std::size_t, Recu>; // by index of the member in the root object

template <typename M> Statut prendreRecu(Recu& recu, M& cible) {
  if (recu.faute) {
    return *recu.faute;
  }
  if constexpr (std::same_as<M, Brut>) {
    cible = std::move(recu.brut);
  } else if constexpr (EstVecteur<M>::value) {
    cible = std::move(std::any_cast<M&>(recu.valeur));
  }
  return {};
}

// Members in document order; those in `recus` were read already and are taken as they are.
template <Enregistrement T>
Statut lireEnregistrement(Valeur& source, T& cible, std::string_view chemin,
                          Recus* recus = nullptr) {
  if (source.sorte != Valeur::Sorte::objet) {
    return typeInattendu(source, chemin, "objet");
  }
  static constexpr auto cles = clesDe<T>();
  Statut statut;
  for (std::size_t m = 0; m < source.membres.size(); ++m) {
    Membre& membre = source.membres[m];
    std::size_t indice = trouverCle(cles.data(), cles.size(), membre.cle);
    const auto recu = recus != nullptr ? recus->find(m) : Recus::iterator();
    visiterChamp<T>(indice, [&](const auto& champ) {
      if (recus != nullptr && recu != recus->end()) {
        statut = prendreRecu(recu->second, cible.*champ.membre);
      } else {
        statut = lireDans(membre.valeur, cible.*champ.membre, cheminChamp(chemin, champ.cle));
      }
    });
    if (!statut) {
      return statut;
    }
  }
  return statut;
}

// Chooses the binding of a raw member from the root's members read so far.
using ChoixLiaison =
    std::function<std::shared_ptr<Liaison>(std::string_view cle, const Valeur& racine)>;

// The reader of a record document: its raw fields kept as text (and bound as `choix` says) and
// the elements of its lists bound one by one as the parser meets them, then every member bound
// in document order.
template <Enregistrement T> class Lecteur final : public Recepteur {
public:
  explicit Lecteur(ChoixLiaison choix = nullptr) : choix_(std::move(choix)) {}

  Diffusion diffusion(std::string_view cle) const override {
    Diffusion d = Diffusion::aucune;
    visiterChamp<T>(indice(cle), [&](const auto& champ) {
      using M = std::remove_cvref_t<decltype(std::declval<T&>().*champ.membre)>;
      if constexpr (std::same_as<M, Brut>) {
        d = Diffusion::texte;
      } else if constexpr (EstVecteur<M>::value) {
        d = Diffusion::elements;
      }
    });
    return d;
  }

  std::shared_ptr<Liaison> liaison(std::string_view cle, const Valeur& racine) override {
    return choix_ ? choix_(cle, racine) : nullptr;
  }

  void element(std::size_t membre, std::string_view cle, Valeur&& element) override {
    Recu& recu = recus_[membre];
    if (recu.faute) {
      return; // read no further than the first failure, as a list read whole
    }
    visiterChamp<T>(indice(cle), [&](const auto& champ) {
      using M = std::remove_cvref_t<decltype(std::declval<T&>().*champ.membre)>;
      if constexpr (EstVecteur<M>::value) {
        if (!recu.valeur.has_value()) {
          recu.valeur = M{};
        }
        M& liste = std::any_cast<M&>(recu.valeur);
        if (Statut s = lireDans(element, liste.emplace_back(), cheminChamp("", champ.cle)); !s) {
          recu.faute = s.faute();
        }
      }
    });
  }

  void texte(std::size_t membre, std::string_view, std::string&& texte,
             std::shared_ptr<Liaison> liaison) override {
    recus_[membre].brut = Brut(std::move(texte), std::move(liaison));
  }

  void recommencer() override { recus_.clear(); }

  // `texte` is a std::string_view, or a std::string given over.
  template <typename Texte> Statut lire(Texte&& texte, T& cible) {
    Resultat<Valeur> racine = analyser(std::forward<Texte>(texte), this);
    if (!racine) {
      return racine.faute();
    }
    return finir(*racine, cible);
  }

  // Binds the tree that the parse left, whose members this reader took are in `recus_`.
  Statut finir(Valeur& racine, T& cible) {
    if (racine.estNul()) {
      return {};
    }
    return lireEnregistrement(racine, cible, "", &recus_);
  }

private:
  static std::size_t indice(std::string_view cle) {
    static constexpr auto cles = clesDe<T>();
    return trouverCle(cles.data(), cles.size(), cle);
  }

  ChoixLiaison choix_;
  Recus recus_;
};

// A raw value bound into a record of type T as a document of its own.
template <Enregistrement T> class LiaisonDe final : public Liaison {
public:
  Recepteur& recepteur() override { return lecteur_; }
  void finir(Valeur&& racine) override { statut_ = lecteur_.finir(racine, cible_); }

  // The record and how its binding went; the record is taken once.
  bool prise() const { return prise_; }
  Statut prendre(T& cible) {
    prise_ = true;
    cible = std::move(cible_);
    return statut_ ? std::move(*statut_) : Faute("json: valeur non lue");
  }

private:
  Lecteur<T> lecteur_;
  T cible_{};
  std::optional<Statut> statut_; // none until finir

  bool prise_ = false;
};

template <typename T> Statut lireDans(Valeur& source, T& cible, std::string_view chemin) {
  using Sorte = Valeur::Sorte;
  if (source.estNul()) {
    appliquerNul(cible);
    return {};
  }
  if constexpr (std::same_as<T, Valeur>) {
    cible = std::move(source);
  } else if constexpr (std::same_as<T, Brut>) {
    cible = Brut(ecrireValeur(source));
    source = Valeur{};
  } else if constexpr (std::same_as<T, bool>) {
    if (source.sorte != Sorte::booleen) {
      return typeInattendu(source, chemin, nomType<T>());
    }
    cible = source.booleen;
  } else if constexpr (std::same_as<T, std::string>) {
    if (source.sorte != Sorte::texte) {
      return typeInattendu(source, chemin, nomType<T>());
    }
    cible = std::move(source.texte);
  } else if constexpr (Entier<T>) {
    return lireEntier(source, cible, chemin);
  } else if constexpr (std::same_as<T, double>) {
    return lireFlottant(source, cible, chemin);
  } else if constexpr (EstOptionnel<T>::value) {
    if (!cible) {
      cible.emplace();
    }
    return lireDans(source, *cible, chemin);
  } else if constexpr (EstVecteur<T>::value) {
    if (source.sorte != Sorte::liste) {
      return typeInattendu(source, chemin, nomType<T>());
    }
    cible.clear();
    cible.resize(source.elements.size());
    for (std::size_t i = 0; i < source.elements.size(); ++i) {
      if (Statut statut = lireDans(source.elements[i], cible[i], chemin); !statut) {
        return statut;
      }
      source.elements[i] = Valeur{};
    }
  } else if constexpr (EstTable<T>::value) {
    if (source.sorte != Sorte::objet) {
      return typeInattendu(source, chemin, nomType<T>());
    }
    for (Membre& membre : source.membres) {
      typename T::mapped_type valeur{};
      const std::string champ = cheminChamp(chemin, membre.cle);
      // A map of texts holds texts only: null would silently clear a field.
      if constexpr (std::same_as<typename T::mapped_type, std::string>) {
        if (membre.valeur.estNul()) {
          return typeInattendu(membre.valeur, champ, nomType<std::string>());
        }
      }
      if (Statut statut = lireDans(membre.valeur, valeur, champ); !statut) {
        return statut;
      }
      cible.insert_or_assign(std::move(membre.cle), std::move(valeur));
    }
  } else {
    static_assert(Enregistrement<T>, "type sans correspondance JSON");
    return lireEnregistrement(source, cible, chemin);
  }
  return {};
}

// ---- Writing ----

template <typename T> bool estVide(const T& valeur) {
  if constexpr (std::same_as<T, bool>) {
    return !valeur;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return valeur == 0;
  } else if constexpr (EstOptionnel<T>::value) {
    return !valeur.has_value();
  } else if constexpr (std::same_as<T, Brut>) {
    return valeur.absent();
  } else if constexpr (std::same_as<T, Valeur>) {
    return valeur.estNul();
  } else if constexpr (Enregistrement<T>) {
    return false;
  } else {
    return valeur.empty();
  }
}

template <typename T> Statut ecrireDans(std::string& sortie, const T& valeur);

template <Enregistrement T> Statut ecrireEnregistrement(std::string& sortie, const T& valeur) {
  sortie += '{';
  bool premier = true;
  Statut statut;
  std::apply(
      [&](const auto&... champs) {
        auto ecrireChamp = [&](const auto& champ) {
          const auto& membre = valeur.*champ.membre;
          if (!statut || (champ.omis && estVide(membre))) {
            return;
          }
          if (!premier) {
            sortie += ',';
          }
          premier = false;
          ecrireTexte(sortie, champ.cle);
          sortie += ':';
          statut = ecrireDans(sortie, membre);
        };
        (ecrireChamp(champs), ...);
      },
      Champs<T>::liste);
  sortie += '}';
  return statut;
}

template <typename T> Statut ecrireDans(std::string& sortie, const T& valeur) {
  if constexpr (std::same_as<T, Valeur>) {
    sortie += ecrireValeur(valeur);
  } else if constexpr (std::same_as<T, Brut>) {
    sortie += valeur.absent() ? std::string_view("null") : std::string_view(valeur.texte());
  } else if constexpr (std::same_as<T, bool>) {
    sortie += valeur ? "true" : "false";
  } else if constexpr (std::same_as<T, std::string>) {
    ecrireTexte(sortie, valeur);
  } else if constexpr (Entier<T>) {
    std::array<char, 24> tampon;
    auto fin = std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur).ptr;
    sortie.append(tampon.data(), fin);
  } else if constexpr (std::same_as<T, double>) {
    return ecrireFlottant(sortie, valeur);
  } else if constexpr (EstOptionnel<T>::value) {
    if (!valeur) {
      sortie += "null";
      return {};
    }
    return ecrireDans(sortie, *valeur);
  } else if constexpr (EstVecteur<T>::value) {
    sortie += '[';
    for (std::size_t i = 0; i < valeur.size(); ++i) {
      if (i > 0) {
        sortie += ',';
      }
      if (Statut statut = ecrireDans(sortie, valeur[i]); !statut) {
        return statut;
      }
    }
    sortie += ']';
  } else if constexpr (EstTable<T>::value) {
    // std::map orders its keys by byte value.
    sortie += '{';
    bool premier = true;
    for (const auto& [cle, element] : valeur) {
      if (!premier) {
        sortie += ',';
      }
      premier = false;
      ecrireTexte(sortie, cle);
      sortie += ':';
      if (Statut statut = ecrireDans(sortie, element); !statut) {
        return statut;
      }
    }
    sortie += '}';
  } else {
    static_assert(Enregistrement<T>, "type sans correspondance JSON");
    return ecrireEnregistrement(sortie, valeur);
  }
  return {};
}

} // namespace detail

// Binds an already parsed value into `cible`; the value is consumed as it is read, so that a
// large document is not held twice.
template <typename T> Statut lireValeur(Valeur source, T& cible) {
  return detail::lireDans(source, cible, "");
}

// Reads one whole JSON document into `cible`; a null document leaves it unchanged. `choix`
// binds raw members of the record while the text is parsed (see Brut::lier).
template <typename T>
Statut lire(std::string_view texte, T& cible, detail::ChoixLiaison choix = nullptr) {
  if constexpr (Enregistrement<T>) {
    return detail::Lecteur<T>(std::move(choix)).lire(texte, cible);
  } else {
    Resultat<Valeur> valeur = analyser(texte);
    if (!valeur) {
      return valeur.faute();
    }
    return lireValeur(std::move(*valeur), cible);
  }
}

// As lire, on a text given over: it is not copied to be parsed.
template <Enregistrement T>
Statut lireEnPlace(std::string&& texte, T& cible, detail::ChoixLiaison choix = nullptr) {
  return detail::Lecteur<T>(std::move(choix)).lire(std::move(texte), cible);
}

// A binding of a raw member into a record of type T, for a ChoixLiaison.
template <Enregistrement T> std::shared_ptr<detail::Liaison> lierA() {
  return std::make_shared<detail::LiaisonDe<T>>();
}

template <typename T> Statut Brut::lier(T& cible) const {
  if constexpr (Enregistrement<T>) {
    if (auto* liee = dynamic_cast<detail::LiaisonDe<T>*>(liaison_.get()); liee && !liee->prise()) {
      return liee->prendre(cible);
    }
  }
  T lu{};
  Statut statut = lire(texte_, lu);
  cible = std::move(lu);
  return statut;
}

// The compact JSON form of `valeur`; fails on a floating value that is not finite.
template <typename T> Resultat<std::string> ecrire(const T& valeur) {
  std::string sortie;
  sortie.reserve(256); // most records: one allocation
  if (Statut statut = detail::ecrireDans(sortie, valeur); !statut) {
    return statut.faute();
  }
  return sortie;
}

// The same, appended to `sortie`; after a failure `sortie` ends with part of the text.
template <typename T> Statut ecrireALaSuite(std::string& sortie, const T& valeur) {
  return detail::ecrireDans(sortie, valeur);
}

} // namespace vandrake::json
