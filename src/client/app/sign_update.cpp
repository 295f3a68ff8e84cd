// Operator tool for program updates: makes a key pair and signs a LumoClient build with the
// secret key, so that clients holding the public key accept it.
//
//   lumo-sign-update keygen SECRET_KEY_FILE      writes the secret key, prints the public key
//   lumo-sign-update sign SECRET_KEY_FILE PROGRAM writes PROGRAM.sig, prints the signature
// Keys and signatures are hex text.

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each byte becomes two hex characters. The extra byte leaves room for the terminating NUL that
// sodium_bin2hex writes, and the NUL is popped off afterwards.
std::string toHex(const unsigned char* bytes, std::size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

bool readFile(const char* path, std::vector<unsigned char>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Reads the whole file as raw bytes. An empty file gives an empty vector and still counts as
    // success.
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    // The stream state after the write reports failure to open as well as failure to write. The
    // trailing newline is accepted by the hex parser on reading.
    return static_cast<bool>(out);
}

int usage()
{
    std::fputs("usage: lumo-sign-update keygen SECRET_KEY_FILE\n"
               "       lumo-sign-update sign SECRET_KEY_FILE PROGRAM\n",
               stderr);
    // Exit code 2 means wrong arguments; every other failure exits with 1.
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // libsodium must be initialised before any other call to it.
    if (sodium_init() < 0)
        return 1;
    if (argc == 3 && std::string(argv[1]) == "keygen") {
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        // Only the secret key goes to the file; the public key is printed to standard output for
        // whoever distributes it.
        if (!writeText(argv[2], toHex(sk, sizeof sk))) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("%s\n", toHex(pk, sizeof pk).c_str());
        return 0;
    }
    if (argc != 4 || std::string(argv[1]) != "sign")
        return usage();

    std::vector<unsigned char> keyText;
    if (!readFile(argv[2], &keyText)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    std::size_t keyLength = 0;
    // Spaces, CR and LF are skipped while parsing, so the newline that writeText added is
    // accepted. The exact length check rejects a file that decodes to fewer bytes than a secret
    // key.
    if (sodium_hex2bin(sk, sizeof sk, reinterpret_cast<const char*>(keyText.data()), keyText.size(), " \r\n",
                       &keyLength, nullptr) != 0 ||
        keyLength != sizeof sk) {
        std::fprintf(stderr, "%s does not hold a secret key\n", argv[2]);
        return 1;
    }
    std::vector<unsigned char> program;
    if (!readFile(argv[3], &program)) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 1;
    }
    unsigned char signature[crypto_sign_BYTES];
    // The detached signature covers every byte of the program file and is crypto_sign_BYTES long.
    crypto_sign_detached(signature, nullptr, program.data(), program.size(), sk);
    // The secret key is wiped from the stack once it is no longer needed.
    sodium_memzero(sk, sizeof sk);
    const std::string hex = toHex(signature, sizeof signature);
    // The signature is written beside the program as PROGRAM.sig, in the same hex-plus-newline
    // form as the key file.
    if (!writeText(std::string(argv[3]) + ".sig", hex)) {
        std::fprintf(stderr, "cannot write %s.sig\n", argv[3]);
        return 1;
    }
    std::printf("%s\n", hex.c_str());
    return 0;
}
