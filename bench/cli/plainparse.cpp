// A second floor for `ru40517-cli check DIR`: a program that links QtCore
// but reads the folder's two files with plain system calls and parses them
// with pugixml, using none of Qt's classes on the way: the least any reader
// of these files costs.
#include <QString>

#include <pugixml.hpp>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<char> readWhole(const std::string &path)
{
    std::vector<char> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        bytes.resize(size_t(st.st_size) + 1);
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        bytes.resize(n > 0 ? size_t(n) : 0);
    }
    ::close(fd);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    int elements = 0;
    for (const char *name : {"/ParGen.xml", "/sdo.xml"}) {
        std::vector<char> bytes = readWhole(std::string(argv[1]) + name);
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(bytes.data(), bytes.size()))
            return 1;
        for (pugi::xml_node e = doc.first_child().first_child(); e; e = e.next_sibling())
            ++elements;
    }
    const QByteArray v = QString::number(elements).toLocal8Bit() + '\n';
    std::fwrite(v.constData(), 1, size_t(v.size()), stdout);
    return 0;
}
