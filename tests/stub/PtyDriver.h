// Runs a program on a pseudo-terminal, as a person at a terminal would: wait for a text,
// type a line, read what it printed and how it ended.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class PtyDriver {
public:
    // Starts argv[0] with exactly the environment env. inChild runs in the child first (a
    // chroot, say) and gives false when the child cannot go on: it then ends with status 126.
    PtyDriver(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const std::function<bool()>& inChild = {})
    {
        m_pid = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            if (inChild && !inChild())
                ::_exit(126);
            std::vector<char*> args, vars;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            for (const std::string& v : env)
                vars.push_back(const_cast<char*>(v.c_str()));
            vars.push_back(nullptr);
            ::execve(args[0], args.data(), vars.data());
            ::_exit(127);
        }
    }
    ~PtyDriver()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }
    bool started() const { return m_pid > 0; }

    // Reads until text (without carriage returns) has been printed since the last expect; false when the program ended
    // or stayed silent for a long while first (a hang, not a measure of speed).
    bool expect(const std::string& text)
    {
        for (;;) {
            const size_t at = m_output.find(text, m_seen);
            if (at != std::string::npos) {
                m_seen = at + text.size();
                return true;
            }
            if (!readSome())
                return false;
        }
    }
    void type(const std::string& line) { write(line + "\n"); }
    // Bytes as keys give them, without a line break: "\x03" is Ctrl-C, "\x13" stops the
    // program's output (its next write waits) and "\x11" lets it go on.
    void press(const std::string& keys) { write(keys); }
    pid_t pid() const { return m_pid; }
    void signal(int number) { ::kill(m_pid, number); }
    // Ends the input as Ctrl-D at the start of a line does.
    void endInput() { write(std::string(1, '\x04')); }

    // Reads what is left and gives the exit status, or -1 when the program did not exit
    // (termSignal() then tells the signal that ended it).
    int wait()
    {
        while (readSome()) {
        }
        int status = 0;
        if (::waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        m_ended = true;
        m_termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int termSignal() const { return m_termSignal; }
    // Everything printed, without carriage returns.
    const std::string& output() const { return m_output; }

private:
    void write(const std::string& bytes)
    {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n <= 0 && errno != EINTR)
                return;
            if (n > 0)
                done += size_t(n);
        }
    }
    bool readSome()
    {
        pollfd p { m_master, POLLIN, 0 };
        if (::poll(&p, 1, 30000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return false;   // EIO: the program closed the terminal
        // The terminal's line ends are "\r\n"; progress lines start with "\r".
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[i] != '\r')
                m_output += buffer[i];
        return true;
    }

    pid_t m_pid = -1;
    int m_master = -1;
    bool m_ended = false;
    int m_termSignal = 0;
    std::string m_output;
    size_t m_seen = 0;
};
