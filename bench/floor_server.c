/* The floor of a request path with a connection per request: an accepting
 * parent hands each accepted descriptor over a Unix socket to an idle one of
 * 8 preforked children; the child reads a 64-byte request, writes a 64-byte
 * answer, closes, and tells the parent it is idle again (one byte).
 * Usage: floor_server PORT (listens on 127.0.0.1). Runs until signalled; the
 * children end with the parent's socket. Nothing is shared but the sockets. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#define CHILDREN 8

static int send_fd(int sock, int fd) {
    char byte = 0;
    struct iovec iov = {&byte, 1};
    char control[CMSG_SPACE(sizeof(int))];
    struct msghdr m;
    memset(&m, 0, sizeof m);
    memset(control, 0, sizeof control);
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    struct cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &fd, sizeof(int));
    return sendmsg(sock, &m, 0) == 1 ? 0 : -1;
}

static int receive_fd(int sock) {
    char byte;
    struct iovec iov = {&byte, 1};
    char control[CMSG_SPACE(sizeof(int))];
    struct msghdr m;
    memset(&m, 0, sizeof m);
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    if (recvmsg(sock, &m, 0) != 1) return -1;
    struct cmsghdr* c = CMSG_FIRSTHDR(&m);
    if (c == NULL || c->cmsg_type != SCM_RIGHTS) return -1;
    int fd;
    memcpy(&fd, CMSG_DATA(c), sizeof(int));
    return fd;
}

static void child(int sock) {
    char buf[64];
    for (;;) {
        int fd = receive_fd(sock);
        if (fd < 0) _exit(0);
        size_t got = 0;
        while (got < sizeof buf) {
            ssize_t n = read(fd, buf + got, sizeof buf - got);
            if (n <= 0) break;
            got += (size_t)n;
        }
        if (got == sizeof buf && write(fd, buf, sizeof buf) != (ssize_t)sizeof buf) got = 0;
        close(fd);
        char idle = 1;
        if (write(sock, &idle, 1) != 1) _exit(1);
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: floor_server PORT\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((unsigned short)atoi(argv[1]));
    if (bind(ls, (struct sockaddr*)&a, sizeof a) != 0 || listen(ls, 1024) != 0) {
        perror("floor_server: bind");
        return 1;
    }
    int sock[CHILDREN], idle[CHILDREN];
    for (int i = 0; i < CHILDREN; ++i) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 1;
        pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(ls);
            close(pair[0]);
            child(pair[1]);
        }
        close(pair[1]);
        sock[i] = pair[0];
        idle[i] = 1;
    }
    struct pollfd p[CHILDREN + 1];
    for (;;) {
        int any = 0;
        for (int i = 0; i < CHILDREN; ++i) any |= idle[i];
        /* The listening socket is watched only while a child is idle. */
        p[0].fd = any ? ls : -1;
        p[0].events = POLLIN;
        for (int i = 0; i < CHILDREN; ++i) {
            p[i + 1].fd = sock[i];
            p[i + 1].events = POLLIN;
        }
        if (poll(p, CHILDREN + 1, -1) < 0) continue;
        for (int i = 0; i < CHILDREN; ++i)
            if (p[i + 1].revents & POLLIN) {
                char b;
                if (read(sock[i], &b, 1) != 1) return 1;
                idle[i] = 1;
            }
        if (any && (p[0].revents & POLLIN)) {
            int fd = accept(ls, NULL, NULL);
            if (fd < 0) continue;
            for (int i = 0; i < CHILDREN; ++i)
                if (idle[i]) {
                    if (send_fd(sock[i], fd) == 0) idle[i] = 0;
                    break;
                }
            close(fd);
        }
    }
}
