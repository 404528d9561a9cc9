// A library without "SBSendMessage", for the bridge command's missing-function case.
extern "C" __attribute__((visibility("default"))) int SBOtherFunction() { return 0; }
