// The system's errors as the user reads them.
#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

namespace velinor {
namespace {

TEST(ErrorText, TheDayToDayErrorsOfFilesAreInFrench) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "fichier ou dossier introuvable"},
        {EACCES, "accès refusé"},
        {ENOSPC, "plus de place sur le disque"},
        {EROFS, "disque en lecture seule"},
        {EEXIST, "le nom existe déjà"},
        {EISDIR, "c'est un dossier"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorText(c.error), c.text) << c.error;
    // Every other error the system can give has French words too, never the system's English
    // and never nothing.
    EXPECT_EQ(ErrorText(EPROTO), "erreur de protocole");
    EXPECT_EQ(ErrorText(ECONNREFUSED), "connexion refusée");
    for (int error = 1; error < 134; ++error) {
        const std::string text = ErrorText(error);
        EXPECT_FALSE(text.empty()) << error;
        EXPECT_NE(text, std::strerror(error)) << error;
    }
    EXPECT_EQ(ErrorText(9999), "erreur du système n° 9999");
}

TEST(ErrorText, ExceptionsOfTheSystemReadInFrenchWithTheirPath) {
    const std::filesystem::filesystem_error missing(
        "cannot remove", "/tmp/absent", std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(ExceptionText(missing), "/tmp/absent : fichier ou dossier introuvable");
    EXPECT_EQ(ExceptionText(std::system_error(std::make_error_code(std::errc::permission_denied))),
              "accès refusé");
    EXPECT_EQ(ExceptionText(std::bad_alloc()), "mémoire insuffisante");
    EXPECT_EQ(ExceptionText(std::runtime_error("Le fichier est vide.")), "Le fichier est vide.");
    EXPECT_EQ(ErrorText(std::make_error_code(std::errc::read_only_file_system)), "disque en lecture seule");
}

}  // namespace
}  // namespace velinor
