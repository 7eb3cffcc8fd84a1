// The fake Google in a process of its own, for the end-to-end tests of the program.
//
//   fake_google
//
// Prints "fake google listening on 127.0.0.1:PORT" once it serves; its client id is
// FakeGoogle::clientId and its secret FakeGoogle::clientSecret; its identity tokens' keys
// are at "/oauth2/v3/certs". Stops on SIGTERM or SIGINT.
#include "support/fake_google/fake_google.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

int main()
{
    // The signals are waited for by one thread; the server's threads never take them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    moxiwell::test::FakeGoogle google;
    std::cout << "fake google listening on 127.0.0.1:" << google.port() << std::endl;
    int received = 0;
    sigwait(&stops, &received);
    return 0;
}
