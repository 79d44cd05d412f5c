// Stands in for a program that the assistant starts (Quillora) or that is
// started as the assistant: it writes its arguments, one a line, to
// "arguments.txt" beside itself, and ends.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::string self = argv[0];
    std::ofstream out(self.substr(0, self.rfind('/') + 1) + "arguments.txt", std::ios::app);
    out << "run\n";
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    return 0;
}
