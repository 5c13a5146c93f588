/*
** admission.h: who may see the browser desktop.  The owner is handed
** one-time tokens (the printed address, the one the browser that --open
** starts is given, the ones `workplace address` makes); the page's script
** exchanges one for a page secret of its own, which it keeps in its tab's
** session storage and presents on its live connection.  A token admits
** once; a secret for as long as the server runs.  Nothing is kept in a
** cookie.  Safe to use from any thread.
*/
#ifndef WORKPLACE_WEB_ADMISSION_H
#define WORKPLACE_WEB_ADMISSION_H

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace workplace::web {

class Admission {
public:
    /* Tokens not yet used, and page secrets, kept at most: the oldest
    ** goes first.  Each is made only when the owner asks. */
    static constexpr size_t kTokens = 8;
    static constexpr size_t kSecrets = 16;

    Admission() = default;
    ~Admission();
    Admission(const Admission &) = delete;
    Admission &operator=(const Admission &) = delete;

    /* A new one-time token; nullopt when the random source fails. */
    std::optional<std::string> newToken();
    /* The page secret for a token not used before (the token is used up);
    ** nullopt for any other text. */
    std::optional<std::string> exchange(std::string_view token);
    /* True for a secret that an exchange handed out. */
    bool admits(std::string_view secret) const;

private:
    mutable std::mutex mutex_;
    std::deque<std::string> tokens_;
    std::deque<std::string> secrets_;
};

} // namespace workplace::web

#endif /* WORKPLACE_WEB_ADMISSION_H */
