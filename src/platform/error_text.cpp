#include "platform/error_text.h"

#include <cerrno>
#include <filesystem>
#include <new>

namespace velinor {

namespace {

struct ErrorRow {
    int error;
    const char* text;
};

// The day-to-day errors of files first; then the rest of what the system can answer.
constexpr ErrorRow kErrors[] = {
    {ENOENT, "fichier ou dossier introuvable"},
    {EACCES, "accès refusé"},
    {EPERM, "accès refusé"},
    {ENOSPC, "plus de place sur le disque"},
    {EDQUOT, "quota de disque dépassé"},
    {EROFS, "disque en lecture seule"},
    {EEXIST, "le nom existe déjà"},
    {EISDIR, "c'est un dossier"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"},
    {ENAMETOOLONG, "nom trop long"},
    {EIO, "erreur d'entrée-sortie du disque"},
    {EBUSY, "fichier occupé"},
    {ETXTBSY, "fichier occupé"},
    {EMFILE, "trop de fichiers ouverts"},
    {ENFILE, "trop de fichiers ouverts"},
    {EFBIG, "fichier trop grand pour le disque"},
    {EXDEV, "pas sur le même disque"},
    {ENOTEMPTY, "le dossier n'est pas vide"},
    {ELOOP, "trop de liens symboliques"},
    {ENOMEM, "mémoire insuffisante"},
    {ESRCH, "processus introuvable"},
    {EINTR, "appel système interrompu"},
    {ENXIO, "périphérique ou adresse introuvable"},
    {E2BIG, "liste d'arguments trop longue"},
    {ENOEXEC, "ce n'est pas un programme que le système sait lancer"},
    {EBADF, "descripteur de fichier invalide"},
    {ECHILD, "aucun processus enfant"},
    {EAGAIN, "ressource momentanément indisponible"},
    {EFAULT, "adresse invalide"},
    {ENOTBLK, "périphérique de type bloc attendu"},
    {ENODEV, "périphérique introuvable"},
    {EINVAL, "argument invalide"},
    {ENOTTY, "opération impossible sur ce périphérique"},
    {ESPIPE, "ce fichier ne permet pas de se positionner"},
    {EMLINK, "trop de liens"},
    {EPIPE, "tube rompu"},
    {EDOM, "argument hors du domaine de la fonction"},
    {ERANGE, "résultat hors limites"},
    {EDEADLK, "interblocage évité"},
    {ENOLCK, "aucun verrou disponible"},
    {ENOSYS, "fonction absente de ce système"},
    {ENOMSG, "aucun message du type attendu"},
    {EIDRM, "identifiant supprimé"},
    {ENOSTR, "ce n'est pas un flux"},
    {ENODATA, "aucune donnée disponible"},
    {ETIME, "délai dépassé"},
    {ENOSR, "plus de ressources de flux"},
    {ENOLINK, "le lien a été coupé"},
    {EPROTO, "erreur de protocole"},
    {EBADMSG, "message invalide"},
    {EOVERFLOW, "valeur trop grande pour le type de données"},
    {EILSEQ, "suite d'octets invalide"},
    {EUSERS, "trop d'utilisateurs"},
    {ENOTSOCK, "ce n'est pas une socket"},
    {EDESTADDRREQ, "adresse de destination requise"},
    {EMSGSIZE, "message trop long"},
    {EPROTOTYPE, "type de protocole inadapté à la socket"},
    {ENOPROTOOPT, "protocole non disponible"},
    {EPROTONOSUPPORT, "protocole non pris en charge"},
    {ESOCKTNOSUPPORT, "type de socket non pris en charge"},
    {EOPNOTSUPP, "opération non prise en charge"},
    {EPFNOSUPPORT, "famille de protocoles non prise en charge"},
    {EAFNOSUPPORT, "famille d'adresses non prise en charge"},
    {EADDRINUSE, "adresse déjà utilisée"},
    {EADDRNOTAVAIL, "adresse indisponible"},
    {ENETDOWN, "le réseau est hors service"},
    {ENETUNREACH, "réseau inaccessible"},
    {ENETRESET, "connexion coupée par le réseau"},
    {ECONNABORTED, "connexion abandonnée"},
    {ECONNRESET, "connexion coupée par l'autre côté"},
    {ENOBUFS, "plus de mémoire tampon disponible"},
    {EISCONN, "déjà connecté"},
    {ENOTCONN, "pas connecté"},
    {ESHUTDOWN, "envoi impossible après la fermeture de la connexion"},
    {ETOOMANYREFS, "trop de références"},
    {ETIMEDOUT, "délai de connexion dépassé"},
    {ECONNREFUSED, "connexion refusée"},
    {EHOSTDOWN, "l'hôte est hors service"},
    {EHOSTUNREACH, "hôte inaccessible"},
    {EALREADY, "opération déjà en cours"},
    {EINPROGRESS, "opération en cours"},
    {ESTALE, "fichier réseau périmé"},
    {EREMOTEIO, "erreur d'entrée-sortie distante"},
    {ENOMEDIUM, "aucun support dans le lecteur"},
    {EMEDIUMTYPE, "mauvais type de support"},
    {ECANCELED, "opération annulée"},
    {ENOKEY, "clé introuvable"},
    {EKEYEXPIRED, "clé expirée"},
    {EKEYREVOKED, "clé révoquée"},
    {EKEYREJECTED, "clé refusée"},
    {EOWNERDEAD, "le propriétaire du verrou a disparu"},
    {ENOTRECOVERABLE, "état irrécupérable"},
    {ERFKILL, "opération bloquée par un interrupteur radio"},
    {EHWPOISON, "page mémoire défectueuse"},
};

}  // namespace

std::string ErrorText(int error) {
    for (const ErrorRow& row : kErrors)
        if (row.error == error) return row.text;
    return "erreur du système n° " + std::to_string(error);
}

std::string ErrorText(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return ErrorText(error.value());
    return error.message();
}

std::string ExceptionText(const std::exception& e) {
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::string text = fs->path1().empty() ? std::string() : fs->path1().string() + " : ";
        return text + ErrorText(fs->code());
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) return ErrorText(system->code());
    if (dynamic_cast<const std::bad_alloc*>(&e)) return ErrorText(ENOMEM);
    return e.what();
}

}  // namespace velinor
