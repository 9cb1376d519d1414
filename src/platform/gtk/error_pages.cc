// Error pages of the gtk backend's web views, in place of WebKit's one bare line. WebKit's
// reload of such a page reloads the page itself, so a retry loads the failed address anew.
#include "platform/gtk/error_pages.h"

#include <glib.h>

#include <memory>

namespace gtk_backend {
namespace {

// ErrorPageHtml fills the gaps between the four pieces: the reason after kPageStart, the address
// as text after kPageMiddle, and the address again after kPageButton, inside a double-quoted href.
// What goes into a gap has to be escaped first.
constexpr char kPageStart[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Page not available</title>
<style>
  html, body { margin: 0; height: 100%; background: #eef0f3; color: #202124;
               font-family: sans-serif; }
  main { padding: 48px 40px; max-width: 720px; }
  h1 { font-size: 26px; margin: 0 0 20px; }
  p { font-size: 16px; line-height: 1.5; margin: 0 0 12px; }
  .address { font-family: monospace; color: #5f6368; word-break: break-all; }
  /* Where the end-to-end tests expect it: 40..200 x 220..268 of the client area. */
  #retry { position: absolute; left: 40px; top: 220px; width: 160px; height: 48px;
           line-height: 48px; text-align: center; text-decoration: none; font-size: 16px;
           border-radius: 6px; background: #1a73e8; color: #fff; }
</style></head>
<body><main>
<h1>This page could not be opened</h1>
<p class="reason">)HTML";
constexpr char kPageMiddle[] = R"HTML(</p>
<p class="address">)HTML";
constexpr char kPageButton[] = R"HTML(</p>
<a id="retry" href=")HTML";
constexpr char kPageEnd[] = R"HTML(">Try again</a>
</main></body></html>
)HTML";

// On a view that shows an error page: the address that failed (a string of ours).
constexpr char kFailedKey[] = "quelvane-failed-address";
// Set while the view loads its error page, whose own start must not forget the address.
constexpr char kLoadingErrorPageKey[] = "quelvane-loading-error-page";

// GLib escapes both quote characters as well as &, < and >, so one result fits element text and a
// quoted attribute. The -1 reads up to the terminating null; the unique_ptr frees GLib's buffer
// once the string has copied it.
std::string Escaped(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> escaped(g_markup_escape_text(text.c_str(), -1), g_free);
  return escaped.get();
}

// Cancelled loads, downloads and plug-in loads are no failures a player should see.
bool IsQuietFailure(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Both marks are set before the load, because OnLoadChanged has to find the flag when the error
// page starts. Storing a new address frees the one kept from an earlier failure.
void ShowErrorPage(WebKitWebView* view, const char* address, const std::string& reason) {
  std::string html = ErrorPageHtml(address, reason);
  g_object_set_data_full(G_OBJECT(view), kFailedKey, g_strdup(address), g_free);
  g_object_set_data(G_OBJECT(view), kLoadingErrorPageKey, GINT_TO_POINTER(1));
  webkit_web_view_load_alternate_html(view, html.c_str(), address, nullptr);
}

// Any other load that starts leaves the error page behind.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_STARTED) return;
  // The flag covers exactly one start. After a failure the error page's start clears the flag and
  // keeps the address; the next start finds no flag and drops the address, after which
  // RetryFailedLoad returns false.
  if (g_object_get_data(G_OBJECT(view), kLoadingErrorPageKey) != nullptr) {
    g_object_set_data(G_OBJECT(view), kLoadingErrorPageKey, nullptr);
    return;
  }
  g_object_set_data(G_OBJECT(view), kFailedKey, nullptr);
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* address, GError* error,
                      gpointer) {
  if (IsQuietFailure(error)) return FALSE;
  ShowErrorPage(view, address, FailureReason(error));
  // TRUE ends the signal, so WebKit's default handler does not run. Another load-failed handler,
  // such as the one WatchPageEvents connects, sees this failure only if it was connected earlier.
  return TRUE;
}

gboolean OnCertificateRefused(WebKitWebView* view, gchar* address, GTlsCertificate*,
                              GTlsCertificateFlags errors, gpointer) {
  ShowErrorPage(view, address, CertificateReason(errors));
  return TRUE;
}

}  // namespace

std::string FailureReason(const GError* error) {
  // Codes have meaning only within their domain, so the domain is tested first. An I/O code
  // without a case leaves the switch and reaches the last line, which shows GLib's own message.
  if (error->domain == G_RESOLVER_ERROR) {
    return "The server's address could not be found. Check the address and your connection.";
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
        return "The server refused the connection. It may be down or restarting.";
      case G_IO_ERROR_TIMED_OUT:
        return "The server took too long to answer.";
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return "The server cannot be reached. Check your connection.";
      case G_IO_ERROR_CONNECTION_CLOSED:
        return "The server closed the connection before the page arrived.";
      default:
        break;
    }
  }
  if (error->domain == G_TLS_ERROR) {
    return "A secure connection to the server could not be made, so the page was not loaded.";
  }
  return std::string("The page could not be loaded: ") + error->message;
}

// The flags are bits and several can be set at once; the first match in this order gives the
// sentence. An expired certificate from an unknown authority has both bits and is reported as not
// from a trusted authority. A bit with no branch keeps the general text.
std::string CertificateReason(GTlsCertificateFlags errors) {
  std::string why = "its security certificate is not valid";
  if ((errors & G_TLS_CERTIFICATE_UNKNOWN_CA) != 0) {
    why = "its security certificate is not from a trusted authority";
  } else if ((errors & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0) {
    why = "its security certificate belongs to a different site";
  } else if ((errors & (G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_NOT_ACTIVATED)) != 0) {
    why = "its security certificate has expired or is not valid yet";
  } else if ((errors & G_TLS_CERTIFICATE_REVOKED) != 0) {
    why = "its security certificate was revoked";
  }
  return "The site is not secure: " + why + ". The page was not loaded.";
}

std::string ErrorPageHtml(const std::string& address, const std::string& reason) {
  // The browser decodes the escaped href, so the button leads to the original address.
  std::string shownAddress = Escaped(address);
  return kPageStart + Escaped(reason) + kPageMiddle + shownAddress + kPageButton + shownAddress +
         kPageEnd;
}

bool RetryFailedLoad(WebKitWebView* view) {
  const char* failed = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kFailedKey));
  if (failed == nullptr) return false;
  std::string address = failed;  // the data goes as the new load starts
  // If this load fails too, OnLoadFailed or OnCertificateRefused stores the address again, so a
  // retry can be repeated.
  webkit_web_view_load_uri(view, address.c_str());
  return true;
}

// Call once per view: with OnLoadChanged connected twice, the first run would clear the flag and
// the second would then drop the address as the error page starts.
void AddErrorPages(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnCertificateRefused), nullptr);
}

}  // namespace gtk_backend
