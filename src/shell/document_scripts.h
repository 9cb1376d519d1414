// Scripts that run in every document of the browser, and what waits for them: WebView2
// runs an added script only once its addition has completed.
#ifndef QUELVANE_SHELL_DOCUMENT_SCRIPTS_H_
#define QUELVANE_SHELL_DOCUMENT_SCRIPTS_H_

#include "platform/webview2.h"

// Starts the set-up of a browser just made: the scripts added from now on are the ones
// WhenDocumentScriptsReady waits for; what waited for an earlier browser's is dropped.
void BeginDocumentScripts();

// Adds `script` to every document of `view`, the browser being set up. An addition that
// fails is not waited for.
void AddDocumentScript(ICoreWebView2* view, LPCWSTR script);

// Calls `ready` once every script added since BeginDocumentScripts is in place: at once
// when they all are, otherwise from the completion of the last one (on the UI thread, from
// the message loop). Never called for a browser whose set-up was begun again meanwhile.
void WhenDocumentScriptsReady(void (*ready)());

#endif  // QUELVANE_SHELL_DOCUMENT_SCRIPTS_H_
