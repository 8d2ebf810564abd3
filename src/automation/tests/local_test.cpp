/*
 * Checks that COM-style objects can be served from memory, with a counting fake standing behind
 * Objet handles. Calls made through a handle reach the fake's identifiant and then invoquer, and
 * its counters show which of the two steps really ran. Tests read those counters through raw
 * pointers, which stay valid only while a handle keeps the object alive. Class registrations and
 * the COM initialisation count outlive a single call, so the tests that touch them undo their own
 * changes.
 */
#include <gtest/gtest.h>

#include "automation/local/initialisation.h"
#include "automation/local/objet_local.h"

namespace vandrake::automation {
namespace {

// One property "Valeur", readable and writable; counts its references and its invocations.
class Compteur final : public ObjetLocal {
public:
  // The counter is held by reference and must outlive the object; tests declare it before the
  // handles so that it is destroyed after them.
  explicit Compteur(int& vivants) : vivants_(vivants) { ++vivants_; }
  ~Compteur() override { --vivants_; }
  void ajouterReference() override { ++references; }
  void libererReference() override {
    // The count starts at 0 and the first handle brings it to 1, so the object must live on the
    // heap and no member may be touched after this deletion.
    if (--references == 0) {
      delete this;
    }
  }
  Issue<std::int32_t> identifiant(std::string_view nom) override {
    ++resolutions;
    if (nom.size() == 6 && (nom == "Valeur" || nom == "VALEUR" || nom == "valeur")) {
      return 7;
    }
    return Refus{codes::nomInconnu, ""};
  }
  Issue<Valeur> invoquer(std::int32_t id, Appel appel, std::span<const Valeur> args) override {
    ++invocations;
    if (id != 7) {
      return Refus{codes::membreAbsent, ""};
    }
    if (appel == Appel::Ecriture) {
      // The value to store is the last argument, so a write must carry at least one.
      valeur = args.back();
      return Valeur();
    }
    if (appel == Appel::Methode) {
      return Refus{codes::exception, "méthode refusée"};
    }
    return valeur;
  }
  Issue<std::vector<Valeur>> elements() override { return std::vector<Valeur>{valeur, valeur}; }
  const void* classe() const override { return classeDeclaree; }

  // Only the address matters as the identity of the class; null declares none.
  const void* classeDeclaree = nullptr;
  int references = 0;
  int invocations = 0;
  int resolutions = 0;
  Valeur valeur = Valeur::entier(1);

private:
  int& vivants_;
};

TEST(ObjetLocal, CopiesEtDestructionsComptentLesReferences) {
  int vivants = 0;
  auto* brut = new Compteur(vivants);
  {
    Objet a = objetLocal(brut);
    EXPECT_EQ(brut->references, 1);
    Objet b = a;
    EXPECT_EQ(brut->references, 2);
    // A move hands over the reference without counting: a and c hold the 2, and b is empty.
    Objet c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(brut->references, 2);
    c = Objet();
    EXPECT_EQ(brut->references, 1);
    EXPECT_EQ(versLocal(a), brut);
  }
  // The last handle has deleted the object, so brut dangles here and only the outside counter can
  // be read.
  EXPECT_EQ(vivants, 0);
}

TEST(ObjetLocal, AppelsParNomSansEgardALaCasse) {
  int vivants = 0;
  Objet objet = objetLocal(new Compteur(vivants));
  auto* compteur = static_cast<Compteur*>(versLocal(objet));

  ASSERT_TRUE(objet.ecrire("VALEUR", {}, Valeur::texte("abc")));
  Resultat<Valeur> lu = objet.lire("valeur");
  ASSERT_TRUE(lu);
  EXPECT_EQ(lu->texte(), "abc");
  Resultat<std::vector<Valeur>> elements = objet.enumerer();
  ASSERT_TRUE(elements);
  EXPECT_EQ(elements->size(), 2u);

  int avant = compteur->invocations;
  Resultat<Valeur> inconnu = objet.lire("Absent");
  ASSERT_FALSE(inconnu);
  EXPECT_EQ(inconnu.faute().texte(), "Nom inconnu.");
  EXPECT_EQ(compteur->invocations, avant) << "un nom inconnu échoue avant tout appel";

  Resultat<Valeur> refuse = objet.appeler("Valeur");
  ASSERT_FALSE(refuse);
  EXPECT_EQ(refuse.faute().texte(), "Une exception s'est produite. (méthode refusée)");
}

// A name is resolved once per class, whatever the object of the class; a name whose buffer
// now holds another name, an unknown name, and an object without a class are resolved again.
TEST(ObjetLocal, IdentifiantsGardesParClasse) {
  // Static storage keeps this address from being reused by another object while the program runs,
  // so it cannot come to identify a second class.
  static const int uneClasse = 0;
  int vivants = 0;
  auto* a = new Compteur(vivants);
  auto* b = new Compteur(vivants);
  auto* sansClasse = new Compteur(vivants);
  a->classeDeclaree = b->classeDeclaree = &uneClasse;
  Objet objetA = objetLocal(a);
  Objet objetB = objetLocal(b);
  Objet objetSansClasse = objetLocal(sansClasse);

  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(objetA.lire("Valeur"));
    ASSERT_TRUE(objetB.ecrire("Valeur", {}, Valeur::entier(i)));
    ASSERT_TRUE(objetSansClasse.lire("Valeur"));
  }
  // Three reads on a and three writes on b share one resolution; the sum leaves open which object
  // answered it.
  EXPECT_EQ(a->resolutions + b->resolutions, 1);
  EXPECT_EQ(sansClasse->resolutions, 3);

  std::string nom = "valeur";
  ASSERT_TRUE(objetA.lire(nom));
  const int avant = a->resolutions;
  // The replacement has the same length and stays in the same buffer, so a lookup that compared
  // only pointer and size would wrongly find the identifier of "valeur".
  nom.replace(0, 6, "Absent");
  for (int i = 0; i < 2; ++i) {
    Resultat<Valeur> inconnu = objetA.lire(nom);
    ASSERT_FALSE(inconnu);
    EXPECT_EQ(inconnu.faute().texte(), "Nom inconnu.");
  }
  EXPECT_EQ(a->resolutions, avant + 2);
}

TEST(ObjetLocal, TexteDesRefus) {
  const std::pair<Refus, std::string_view> cas[] = {
      {{codes::exception, ""}, "Une exception s'est produite."},
      {{codes::nomInconnu, "x"}, "Nom inconnu. (x)"},
      {{codes::membreAbsent, ""}, "Membre introuvable."},
      {{codes::typeIncompatible, ""}, "Type incompatible."},
      {{codes::nombreArguments, ""}, "Nombre de paramètres non valide."},
      {{codes::classeNonEnregistree, ""}, "Classe non enregistrée"},
      {{codes::pasImplemente, "pas encore"}, "0x80004001 (pas encore)"},
  };
  // A non-empty detail follows in parentheses, and a code without a sentence of its own, the last
  // case, is shown in hexadecimal.
  for (const auto& [refus, texte] : cas) {
    EXPECT_EQ(texteRefus(refus), texte);
  }
}

TEST(ObjetLocal, CreationParProgIdOuIdentifiantDeClasse) {
  int vivants = 0;
  enregistrerClasse("Essai.Compteur.1", "{00000000-0000-0000-0000-0000000000AB}",
                    [&]() -> Issue<Objet> { return objetLocal(new Compteur(vivants)); });
  EXPECT_TRUE(creer("essai.compteur.1"));
  EXPECT_TRUE(creer("{00000000-0000-0000-0000-0000000000ab}"));
  // Each created object was a temporary, released at the end of its own statement.
  EXPECT_EQ(vivants, 0);

  Resultat<Objet> inconnue = creer("{00000000-0000-0000-0000-000000000001}");
  ASSERT_FALSE(inconnue);
  EXPECT_EQ(inconnue.faute().texte(), "Classe non enregistrée");
  Resultat<Objet> illisible = creer("Pas.Une.Classe");
  ASSERT_FALSE(illisible);
  EXPECT_EQ(illisible.faute().texte(), "0x800401F3");
  // The registered factory captures the local counter by reference, so it must be forgotten before
  // the test returns.
  oublierClasses();
  EXPECT_FALSE(creer("Essai.Compteur.1"));
}

TEST(ObjetLocal, InitialisationComCompteeEtRefusable) {
  // Counts are compared with this starting value, so the test does not depend on initialisations
  // already in progress.
  const int depart = initialisationsComEnCours();
  ASSERT_TRUE(initialiserCom());
  EXPECT_EQ(initialisationsComEnCours(), depart + 1);
  terminerCom();

  refuserProchaineInitialisationCom({static_cast<std::int32_t>(0x80010106), ""});
  Statut refusee = initialiserCom();
  ASSERT_FALSE(refusee);
  EXPECT_EQ(refusee.faute().texte(), "0x80010106");
  // A refused initialisation is not counted, hence no terminerCom answers it.
  EXPECT_EQ(initialisationsComEnCours(), depart);
  EXPECT_TRUE(initialiserCom()) << "le refus ne vaut que pour une initialisation";
  terminerCom();
}

} // namespace
} // namespace vandrake::automation
