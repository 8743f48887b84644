#pragma once

#include <QString>

class CServiceContext;

// The administration commands: set the database's state without a client
// (accounts, inbox messages, parameters, upgrade offers, ended tokens) and
// print the recorded request shapes. Output goes to standard output.
class CServiceAdmin
{
public:
    explicit CServiceAdmin(CServiceContext &context)
        : m_context(context)
    { }
    // The process's exit code.
    int run();

private:
    int addUser();
    int postMessage();
    int setParam();
    int publishUpgrade();
    int expireTokens();
    int dumpRequests();

    CServiceContext &m_context;
};
