/*
 * Maps errno values to string literals, so the returned views stay valid for the whole run.
 */
#include "kitty/errno_name.h"

#include <cerrno>

namespace tvt::kitty {

std::string_view errnoName(int error) {
  switch (error) {
    case ENOENT: return "FileNotFound";
    // Both permission errors share one name, so the result does not tell them apart.
    case EACCES:
    case EPERM: return "AccessDenied";
    case ENAMETOOLONG: return "NameTooLong";
    case ELOOP: return "SymLinkLoop";
    case ENOTDIR: return "NotDir";
    case EISDIR: return "IsDir";
    case ENXIO: return "NoDevice";
    case EAGAIN: return "WouldBlock";
    case EINVAL: return "InvalidArgument";
    case ESPIPE: return "Unseekable";
    case EIO: return "InputOutput";
    case ENOMEM: return "SystemResources";
    default: return "Unexpected";
  }
}

}  // namespace tvt::kitty
