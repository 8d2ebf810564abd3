// Points XDG_CONFIG_HOME at a folder of its own for the whole test program.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

class CleIsolee : public testing::Environment {
public:
  void SetUp() override {
    std::string modele = (std::filesystem::temp_directory_path() / "vandrake-cle-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    dossier_ = modele;
    ::setenv("XDG_CONFIG_HOME", dossier_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dossier_); }

private:
  std::string dossier_;
};

[[maybe_unused]] testing::Environment* const cleIsolee =
    testing::AddGlobalTestEnvironment(new CleIsolee);

} // namespace
