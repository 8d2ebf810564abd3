// The COM backend against a scripted IDispatch: the shape of each call, the failure texts, the
// references it leaves, and the date and variant conversions.
#include <functional>
#include <gtest/gtest.h>

#include "automation/automation.h"
#include "automation/com/echec.h"
#include "automation/com/ressources.h"
#include "automation/com/variante.h"
#include "automation/com/windows_com.h"
#include "texte/utf8.h"

namespace vandrake::automation::com {
namespace {

// Records the last invocation and answers it as scripted. Lives on the stack: its count must
// come back to 1 when the handles are gone.
class Script final : public IDispatch {
public:
  using Reponse = std::function<HRESULT(VARIANT*, EXCEPINFO*)>;

  // Both accepted identifiers get the same pointer, with a reference taken for the caller as COM
  // requires; anything else gets a null pointer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** sortie) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch) {
      *sortie = nullptr;
      return E_NOINTERFACE;
    }
    *sortie = this;
    AddRef();
    return S_OK;
  }
  // A plain counter, so calls must stay on one thread. Release does not delete at zero, because a
  // Script is a local or a fixture member.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Gives 42 to whatever name is asked and keeps the name and locale. Since Invoke ignores the
  // identifier, a test checks the name from here and the mode from there.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* noms, UINT, LCID lcid,
                                          DISPID* id) override {
    nom = noms[0];
    localeNom = lcid;
    *id = 42;
    return S_OK;
  }
  // The arguments belong to the caller and last only for the call, so they are copied out before
  // answering. `modes` grows from call to call, while `nommes` and `recus` describe the latest one
  // alone.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID lcid, WORD mode, DISPPARAMS* p,
                                   VARIANT* resultat, EXCEPINFO* exception, UINT*) override {
    locale = lcid;
    modes.push_back(mode);
    nommes.assign(p->rgdispidNamedArgs, p->rgdispidNamedArgs + p->cNamedArgs);
    recus.clear();
    for (UINT i = 0; i < p->cArgs; ++i) {
      // An interface converts to nothing; an Autre takes its place so that the positions still
      // match those of the call.
      recus.push_back(depuisVariantSimple(p->rgvarg[i]).value_or(Valeur::autre()));
    }
    // Runs after the recording, so a script can choose its answer from `modes.back()`.
    return reponse(resultat, exception);
  }

  // Starts at 1 for the test's own hold; whatever exceeds 1 belongs to handles or VARIANTs.
  ULONG references = 1;
  std::wstring nom;
  LCID localeNom = 0;
  LCID locale = 0;
  std::vector<WORD> modes;
  std::vector<DISPID> nommes;
  std::vector<Valeur> recus; // in DISPPARAMS order, objects as Autre
  Reponse reponse = [](VARIANT*, EXCEPINFO*) { return S_OK; };
};

class ComScript : public ::testing::Test {
protected:
  // The handle is emptied before the count is read. Fixture members outlive TearDown, so `objet_`
  // would otherwise still hold its reference and the count would be 2.
  void TearDown() override {
    objet_.reinitialiser();
    EXPECT_EQ(script_.references, 1u);
  }

  // Declared before `objet_`, hence built before it and destroyed after it: the handle calls
  // AddRef and Release on this object.
  Script script_;
  Objet objet_ = Objet::partager(&script_);
};

// Flattens text and integer values to strings, so that a mixed argument list compares in one
// expectation.
std::vector<std::string> textes(const std::vector<Valeur>& valeurs) {
  std::vector<std::string> t;
  for (const Valeur& v : valeurs) {
    t.push_back(v.type() == TypeValeur::Texte ? v.texte() : std::to_string(v.entier()));
  }
  return t;
}

TEST_F(ComScript, FormeDesAppels) {
  ASSERT_TRUE(objet_.appeler("Méthode", std::vector{Valeur::texte("a"), Valeur::entier(2)}));
  EXPECT_EQ(script_.nom, L"Méthode");
  EXPECT_EQ(script_.modes.back(), DISPATCH_METHOD);
  // DISPPARAMS holds arguments from last to first: the call ("a", 2) arrives as 2, "a".
  EXPECT_EQ(textes(script_.recus), (std::vector<std::string>{"2", "a"}));
  EXPECT_TRUE(script_.nommes.empty());
  EXPECT_EQ(script_.locale, LOCALE_USER_DEFAULT);
  EXPECT_EQ(script_.localeNom, LOCALE_USER_DEFAULT);

  ASSERT_TRUE(objet_.lire("Item", std::vector{Valeur::entier64(7)}));
  EXPECT_EQ(script_.modes.back(), DISPATCH_PROPERTYGET);
  // The 64-bit kind must survive the trip even though 7 would fit a smaller integer.
  EXPECT_EQ(script_.recus.front().type(), TypeValeur::Entier64);

  ASSERT_TRUE(objet_.ecrire("Item", std::vector{Valeur::texte("Note")}, Valeur::entier(3)));
  EXPECT_EQ(script_.modes.back(), DISPATCH_PROPERTYPUT);
  // COM requires the written value of a property put to be a named argument, DISPID_PROPERTYPUT.
  // It sits first in the array, ahead of the index: 3, then "Note".
  EXPECT_EQ(script_.nommes, (std::vector<DISPID>{DISPID_PROPERTYPUT}));
  EXPECT_EQ(textes(script_.recus), (std::vector<std::string>{"3", "Note"}));
}

TEST_F(ComScript, UnObjetPasseEnArgumentRetrouveSesReferences) {
  Script argument;
  {
    Objet o = Objet::partager(&argument);
    script_.reponse = [&](VARIANT* resultat, EXCEPINFO*) {
      resultat->vt = VT_DISPATCH;
      resultat->pdispVal = &argument;
      // The result VARIANT owns a reference of its own, which passes to the caller with it.
      argument.AddRef();
      return S_OK;
    };
    Resultat<Valeur> rendu = objet_.appeler("Rendre", std::vector{Valeur::objet(o)});
    ASSERT_TRUE(rendu && rendu->estObjet());
    EXPECT_EQ(rendu->objet().pointeur(), &argument);
    // One for the test, one for `o`, one for `rendu`; the temporary argument list has already
    // given its own back.
    EXPECT_EQ(argument.references, 3u);
  }
  EXPECT_EQ(argument.references, 1u);
}

TEST_F(ComScript, SeulUnObjetEstReecritParReference) {
  script_.reponse = [&](VARIANT*, EXCEPINFO*) {
    // Refuses the put by value and accepts anything else, which makes a second attempt by
    // reference visible in `modes`.
    return script_.modes.back() == DISPATCH_PROPERTYPUT ? DISP_E_MEMBERNOTFOUND : S_OK;
  };
  Script cible;
  ASSERT_TRUE(objet_.ecrire("Cible", {}, Valeur::objet(Objet::partager(&cible))));
  EXPECT_EQ(script_.modes, (std::vector<WORD>{DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF}));
  // The temporary handle is gone, and neither attempt may have kept a reference to the target.
  EXPECT_EQ(cible.references, 1u);

  // Emptied so that the last expectation sees the attempts of the text write alone: one put, no
  // retry.
  script_.modes.clear();
  Statut texte = objet_.ecrire("Cible", {}, Valeur::texte("x"));
  ASSERT_FALSE(texte);
  EXPECT_EQ(texte.faute().texte(), texteEchec(DISP_E_MEMBERNOTFOUND));
  EXPECT_EQ(script_.modes, (std::vector<WORD>{DISPATCH_PROPERTYPUT}));
}

// A deferred fill-in: the client has to call it to obtain the code and the description, whose
// string then belongs to the client.
HRESULT STDAPICALLTYPE remplirPlusTard(EXCEPINFO* e) {
  e->scode = DISP_E_TYPEMISMATCH;
  e->bstrDescription = ::SysAllocString(L"différée");
  return S_OK;
}

TEST_F(ComScript, TextesDesEchecs) {
  struct Cas {
    const char* nom;
    Script::Reponse reponse;
    std::string attendu;
  };
  const Cas cas[] = {
      {"code seul", [](VARIANT*, EXCEPINFO*) { return DISP_E_TYPEMISMATCH; },
       texteEchec(DISP_E_TYPEMISMATCH)},
      {"exception décrite",
       [](VARIANT*, EXCEPINFO* e) {
         e->scode = DISP_E_EXCEPTION;
         // The source is filled in but must not appear in the text, where only the description
         // follows the message.
         e->bstrSource = ::SysAllocString(L"Essai");
         e->bstrDescription = ::SysAllocString(L"Compte « 401 » inconnu");
         return DISP_E_EXCEPTION;
       },
       texteEchec(DISP_E_EXCEPTION) + " (Compte « 401 » inconnu)"},
      {"exception différée",
       [](VARIANT*, EXCEPINFO* e) {
         // The code and description stay unset until the client calls this function, so the
         // expected type mismatch text proves that it did.
         e->pfnDeferredFillIn = remplirPlusTard;
         return DISP_E_EXCEPTION;
       },
       texteEchec(DISP_E_TYPEMISMATCH) + " (différée)"},
      {"code applicatif",
       [](VARIANT*, EXCEPINFO* e) {
         // An exception may carry a 16-bit `wCode` in place of an `scode`. It is expected as an
         // interface error offset by 0x200: 5 gives 0x205, that is 0x80040205.
         e->wCode = 5;
         return DISP_E_EXCEPTION;
       },
       texteEchec(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x205))},
      {"exception sans rien", [](VARIANT*, EXCEPINFO*) { return DISP_E_EXCEPTION; },
       texteEchec(DISP_E_EXCEPTION)},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    script_.reponse = c.reponse;
    Resultat<Valeur> r = objet_.lire("Membre");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.faute().texte(), c.attendu);
  }
}

TEST(TexteEchec, MessageDuSystemeOuCodeHexadecimal) {
  // The system's wording varies with its language, so the test asks only for a text that is
  // present and already trimmed.
  const std::string texte = texteEchec(static_cast<HRESULT>(0x80020009));
  EXPECT_FALSE(texte.empty());
  EXPECT_EQ(texte, std::string(vandrake::texte::rogner(texte)));
  // Bit 29 marks a code as customer-defined, so the system has no message for it and the
  // hexadecimal form is expected.
  EXPECT_EQ(texteEchec(static_cast<HRESULT>(0xA0001234)), "0xA0001234");
  EXPECT_EQ(texteEchec(static_cast<HRESULT>(0xA0001234), L"détail"), "0xA0001234 (détail)");
}

TEST(DateOle, JoursEtFractions) {
  const std::pair<DATE, DateHeure> cas[] = {
      {0.0, {1899, 12, 30, 0, 0, 0, 0}},
      {2.5, {1900, 1, 1, 12, 0, 0, 0}},
      {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
      {-700.75, {1898, 1, 29, 18, 0, 0, 0}},
      {45382.0, {2024, 3, 31, 0, 0, 0, 0}},
      {45351.0, {2024, 2, 29, 0, 0, 0, 0}},
      {2958465.0, {9999, 12, 31, 0, 0, 0, 0}},
      {45382.5 + 0.25 / 86400.0, {2024, 3, 31, 12, 0, 0, 250}},
  };
  // Each pair is checked in both directions. Before day 0 the fraction still counts forward: -1.25
  // is 29 December at 06:00, not 28 December at 18:00.
  for (const auto& [date, champs] : cas) {
    SCOPED_TRACE(date);
    EXPECT_EQ(depuisDateOle(date), champs);
    EXPECT_DOUBLE_EQ(versDateOle(champs), date);
  }
  // Just before midnight rounds up to the next day, never to 24:00.
  EXPECT_EQ(depuisDateOle(45382.0 - 1e-10), (DateHeure{2024, 3, 31, 0, 0, 0, 0}));
  // The gap of 1e-10 day is about 9 microseconds, which rounds to a full 86,400,000 ms and carries
  // into the day.
  EXPECT_EQ(depuisDateOle(45381.9999999999), (DateHeure{2024, 3, 31, 0, 0, 0, 0}));
}

TEST(Variante, TypesHorsTable) {
  VARIANT v;
  ::VariantInit(&v);
  LONG n = 3;
  // References are not followed: the VT_BYREF flag makes the type differ from plain VT_I4, so the
  // value comes back as Autre.
  v.vt = VT_I4 | VT_BYREF;
  v.plVal = &n;
  EXPECT_EQ(depuisVariantSimple(v)->type(), TypeValeur::Autre);
  v.vt = VT_ERROR;
  // This pair is how COM marks an omitted optional argument.
  v.scode = DISP_E_PARAMNOTFOUND;
  EXPECT_EQ(depuisVariantSimple(v)->type(), TypeValeur::Autre);
  v.vt = VT_BOOL;
  v.boolVal = 1; // any non-zero value is true
  EXPECT_TRUE(depuisVariantSimple(v)->booleen());
  v.vt = VT_DISPATCH;
  v.pdispVal = nullptr;
  // The type alone decides: even a null interface pointer is left to the caller.
  EXPECT_FALSE(depuisVariantSimple(v).has_value());

  Variante texte;
  ASSERT_TRUE(versVariantSimple(Valeur::texte("été"), texte.get()));
  EXPECT_EQ(texte.get().vt, VT_BSTR);
  EXPECT_EQ(std::wstring_view(texte.get().bstrVal, ::SysStringLen(texte.get().bstrVal)), L"été");
  Variante vrai;
  ASSERT_TRUE(versVariantSimple(Valeur::booleen(true), vrai.get()));
  // VARIANT_TRUE is -1, so a plain 1 would fail here.
  EXPECT_EQ(vrai.get().boolVal, VARIANT_TRUE);
}

TEST(Variante, MonnaieEtDecimalSontDesNombres) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_CY;
  v.cyVal.int64 = -123'456; // -12.3456
  Valeur monnaie = *depuisVariantSimple(v);
  EXPECT_EQ(monnaie.type(), TypeValeur::Monnaie);
  EXPECT_DOUBLE_EQ(monnaie.flottant(), -12.3456);

  ASSERT_EQ(::VarDecFromR8(2.5, &V_DECIMAL(&v)), S_OK);
  // Writing the DECIMAL overwrites the type field it overlays, so the type is set afterwards.
  v.vt = VT_DECIMAL;
  Valeur decimal = *depuisVariantSimple(v);
  EXPECT_EQ(decimal.type(), TypeValeur::Decimal);
  EXPECT_EQ(decimal.flottant(), 2.5);

  Variante cy;
  ASSERT_TRUE(versVariantSimple(monnaie, cy.get()));
  EXPECT_EQ(cy.get().vt, VT_CY);
  EXPECT_EQ(cy.get().cyVal.int64, -123'456);
  Variante dec;
  ASSERT_TRUE(versVariantSimple(decimal, dec.get()));
  EXPECT_EQ(dec.get().vt, VT_DECIMAL);
}

} // namespace
} // namespace vandrake::automation::com
