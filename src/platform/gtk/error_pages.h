// The client's own error page for a navigation that failed (refused, unknown host, time-out,
// untrusted certificate): the address, the reason in plain words and a "Try again" button.
#ifndef QUELVANE_PLATFORM_GTK_ERROR_PAGES_H_
#define QUELVANE_PLATFORM_GTK_ERROR_PAGES_H_

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

namespace gtk_backend {

// The reason a load failed, as a sentence for the player.
std::string FailureReason(const GError* error);

// Why a certificate was refused, as a sentence for the player.
std::string CertificateReason(GTlsCertificateFlags errors);

// The whole error page for the address; both texts are escaped here.
std::string ErrorPageHtml(const std::string& address, const std::string& reason);

// Shows the error page in the view whenever its main frame fails to load; its button loads
// the failed address again. Certificate errors never load the page.
void AddErrorPages(WebKitWebView* view);

// When the view shows an error page: loads the failed address again and returns true.
bool RetryFailedLoad(WebKitWebView* view);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_ERROR_PAGES_H_
