// The layer's own interface ids, every one in this table so that no two can share a
// value; the layer's objects answer them in QueryInterface.
#include "platform/webview2.h"

// Defines the ids that ComObject's QueryInterface compares by value; it keeps a reference to its
// object's id, so these constants must outlive the objects. A namespace-scope const is local to
// its source file unless already declared extern, so the header has to come first.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
// From here on a row's number stands twice, in the second field and in the last byte, and that
// alone sets the rows apart. With a repeated number, QueryInterface would return S_OK and a
// pointer of the wrong interface type.
const IID IID_ICoreWebView2Environment = {0x51756c01, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
const IID IID_ICoreWebView2Controller = {0x51756c01, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
const IID IID_ICoreWebView2 = {0x51756c01, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}};
const IID IID_ICoreWebView2Settings = {0x51756c01, 0x0004, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 4}};
const IID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {
    0x51756c01, 0x0005, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 5}};
const IID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {
    0x51756c01, 0x0006, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 6}};
const IID IID_ICoreWebView2ProcessFailedEventHandler = {
    0x51756c01, 0x0007, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 7}};
const IID IID_ICoreWebView2ProcessFailedEventArgs = {
    0x51756c01, 0x0008, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 8}};
const IID IID_ICoreWebView2NavigationStartingEventArgs = {
    0x51756c01, 0x0009, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 9}};
// The second field is written in hex and the last byte in decimal: 0x000a and 10 are the same
// number.
const IID IID_ICoreWebView2NavigationCompletedEventArgs = {
    0x51756c01, 0x000a, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 10}};
const IID IID_ICoreWebView2NavigationStartingEventHandler = {
    0x51756c01, 0x000b, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 11}};
const IID IID_ICoreWebView2NavigationCompletedEventHandler = {
    0x51756c01, 0x000c, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 12}};
const IID IID_ICoreWebView2WindowCloseRequestedEventHandler = {
    0x51756c01, 0x000d, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 13}};
const IID IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler = {
    0x51756c01, 0x000e, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 14}};
// ComObject matches one id besides IID_IUnknown, so an object answering both controller ids needs
// its own lookup.
const IID IID_ICoreWebView2Controller2 = {0x51756c01, 0x000f, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 15}};
const IID IID_ICoreWebView2WebMessageReceivedEventArgs = {
    0x51756c01, 0x0010, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 16}};
const IID IID_ICoreWebView2WebMessageReceivedEventHandler = {
    0x51756c01, 0x0011, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 17}};
// 0x0012 is 18; the next unused pair is 0x0013 and 19.
const IID IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler = {
    0x51756c01, 0x0012, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 18}};
