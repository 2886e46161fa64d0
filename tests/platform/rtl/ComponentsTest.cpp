/*
 * Checks TComponent ownership: an owner deletes everything it owns, and a component deleted on its
 * own leaves its owner's list. Also checks that names are unique among siblings without regard to
 * case, while lookup by name ignores case too.
 */
#include "platform/rtl/Components.h"

#include <gtest/gtest.h>

namespace {

// Appends its name to a shared log when destroyed, so the test can read the order of destruction.
// The log is held by reference and must outlive every Suivi.
struct Suivi : TComponent {
  Suivi(TComponent* owner, std::vector<std::string>& log, std::string nom)
      : TComponent(owner), log_(log), nom_(std::move(nom)) {}
  ~Suivi() override { log_.push_back(nom_); }
  std::vector<std::string>& log_;
  std::string nom_;
};

}  // namespace

TEST(Components, OwnerFreesWhatItOwns) {
  std::vector<std::string> liberes;
  auto* racine = new Suivi(nullptr, liberes, "racine");
  auto* a = new Suivi(racine, liberes, "a");
  new Suivi(a, liberes, "a1");
  auto* b = new Suivi(racine, liberes, "b");
  EXPECT_EQ(racine->ComponentCount(), 2);
  EXPECT_EQ(b->ComponentIndex(), 1);
  delete a;  // taken off its owner's list
  EXPECT_EQ(racine->ComponentCount(), 1);
  // Expected order: a and then its own a1 went when a was deleted. racine's destructor body logs
  // before b, the only component racine still owns.
  delete racine;
  // A derived destructor runs before the owned components go.
  EXPECT_EQ(liberes, (std::vector<std::string>{"a", "a1", "racine", "b"}));
}

TEST(Components, NamesAreUniqueAmongSiblings) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  a->SetName("btOK");
  auto* b = new TComponent(&owner);
  // Differs from the sibling's name only in case, so it clashes.
  EXPECT_THROW(b->SetName("BTOK"), EComponentError);
  b->SetName("btAnnuler");
  EXPECT_EQ(owner.FindComponent("btok"), a);
  EXPECT_EQ(owner.FindComponent("absent"), nullptr);
  a->SetName("BTOK");  // its own name in another case is fine
  EXPECT_EQ(a->Name(), "BTOK");
}
