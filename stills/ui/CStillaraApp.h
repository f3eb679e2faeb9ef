#pragma once
// Stillara's application: the suite's start-up with CStillaraDlg as the main dialog.
class CStillaraApp {
public:
    // Runs the program; returns its exit code once the dialog has closed.
    static int InitInstance(int argc, char** argv);
};
