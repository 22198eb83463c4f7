// A library registered as a control that exports no factory.
extern "C" int OrvekSomethingElse() { return 0; }
