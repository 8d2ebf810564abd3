/*
 * Lets COM callers walk a collection's values. The vector is copied once into a constant shared
 * list, so later changes to the collection do not alter a walk in progress; clones share that list
 * but advance separately.
 */
#include "simulateur/com/enumerateur.h"

#include <memory>

#include "simulateur/com/enveloppe.h"
#include "simulateur/com/module.h"

namespace vandrake::simulateur::com {
namespace {

using Elements = std::shared_ptr<const std::vector<automation::Valeur>>;

class Enumerateur final : public ObjetCom<IEnumVARIANT> {
public:
  Enumerateur(Elements elements, std::size_t position)
      : ObjetCom(IID_IEnumVARIANT), elements_(std::move(elements)), position_(position) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG nombre, VARIANT* sortie, ULONG* lus) override {
    if (sortie == nullptr && nombre > 0) {
      return E_POINTER;
    }
    ULONG n = 0;
    // With 5 elements and position 3, a request for 4 fills two variants, reports 2 and returns
    // S_FALSE.
    for (; n < nombre && position_ < elements_->size(); ++n, ++position_) {
      ::VariantInit(&sortie[n]);
      versVariant((*elements_)[position_], sortie[n]);
    }
    if (lus != nullptr) {
      *lus = n;
    }
    return n == nombre ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG nombre) override {
    // The position never passes the size, so this subtraction cannot wrap. Skipping 4 with 2 left
    // stops at the end.
    const std::size_t reste = elements_->size() - position_;
    position_ += std::min<std::size_t>(nombre, reste);
    return nombre <= reste ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copie) override {
    if (copie == nullptr) {
      return E_POINTER;
    }
    *copie = new Enumerateur(elements_, position_);
    return S_OK;
  }

private:
  Elements elements_;
  std::size_t position_;
};

} // namespace

IEnumVARIANT* nouvelEnumerateur(const std::vector<automation::Valeur>& elements) {
  return new Enumerateur(std::make_shared<const std::vector<automation::Valeur>>(elements), 0);
}

} // namespace vandrake::simulateur::com
