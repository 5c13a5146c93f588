/*
** output.cpp: stream buffers over standard output and error that write
** through the waits of base/wait.h, and the C streams made to write into
** them.  One buffer per descriptor keeps the order in which the host, the
** platform and the trace wrote.
*/
#include "output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "base/wait.h"

namespace workplace {

class CommandOutput::Writer : public std::streambuf {
public:
    Writer(int fd, const char *name, bool buffered) : fd_(fd), name_(name) {
        if (buffered) setp(buffer_, buffer_ + sizeof buffer_);
    }
    ~Writer() override { sync(); }

    std::optional<std::string> failure() const {
        if (error_ == 0) return std::nullopt;
        return std::string(name_) + ": " + std::strerror(error_);
    }
    /* What the C streams hand over: written at once, after what waits. */
    bool put(const char *data, size_t size) { return sync() == 0 && write(data, size); }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char one = traits_type::to_char_type(c);
        if (pbase() != nullptr) {
            *pptr() = one;
            pbump(1);
            return c;
        }
        return write(&one, 1) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char *data, std::streamsize size) override {
        if (pbase() != nullptr && size < epptr() - pptr()) {
            std::memcpy(pptr(), data, static_cast<size_t>(size));
            pbump(static_cast<int>(size));
            return size;
        }
        if (sync() != 0 || !write(data, static_cast<size_t>(size))) return 0;
        return size;
    }
    int sync() override {
        if (pbase() == nullptr || pptr() == pbase()) return error_ == 0 ? 0 : -1;
        size_t size = static_cast<size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        return write(buffer_, size) ? 0 : -1;
    }

private:
    /* After a failure the rest is dropped: the status tells of it. */
    bool write(const char *data, size_t size) {
        if (error_ != 0) return false;
        if (base::writeWaiting(fd_, data, size)) return true;
        error_ = errno != 0 ? errno : EIO;
        return false;
    }

    int fd_;
    const char *name_;
    int error_ = 0;
    char buffer_[4096];
};

namespace {

ssize_t cookieWrite(void *cookie, const char *data, size_t size) {
    return static_cast<CommandOutput::Writer *>(cookie)->put(data, size) ? static_cast<ssize_t>(size) : -1;
}

std::FILE *cStreamOver(CommandOutput::Writer &writer) {
    cookie_io_functions_t io{};
    io.write = cookieWrite;
    std::FILE *f = fopencookie(&writer, "w", io);
    /* Unbuffered: each piece lands in the one buffer, in order. */
    if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

} // namespace

CommandOutput::CommandOutput()
    : out_(std::make_unique<Writer>(1, "standard output", true)),
      err_(std::make_unique<Writer>(2, "standard error", true)) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    coutWas_ = std::cout.rdbuf(out_.get());
    cerrWas_ = std::cerr.rdbuf(err_.get());
    stdoutWas_ = stdout;
    stderrWas_ = stderr;
    cOut_ = cStreamOver(*out_);
    cErr_ = cStreamOver(*err_);
    if (cOut_ != nullptr) stdout = cOut_;
    if (cErr_ != nullptr) stderr = cErr_;
}

CommandOutput::~CommandOutput() {
    (void)failure();   // flushes; what failed was told to whoever asked before
    stdout = stdoutWas_;
    stderr = stderrWas_;
    /* Flushed above into the buffers, whose failures were kept there. */
    if (cOut_ != nullptr) (void)std::fclose(cOut_);
    if (cErr_ != nullptr) (void)std::fclose(cErr_);
    std::cout.rdbuf(coutWas_);
    std::cerr.rdbuf(cerrWas_);
    std::cout.clear();
    std::cerr.clear();
}

std::optional<std::string> CommandOutput::failure() {
    std::cout.flush();
    std::cerr.flush();
    out_->pubsync();
    err_->pubsync();
    if (auto failed = out_->failure()) return failed;
    return err_->failure();
}

} // namespace workplace
