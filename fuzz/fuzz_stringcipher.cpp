// A stored ciphertext as the remembered login reads it: whatever it holds,
// deciphering ends with a known error or a payload within the bound, and
// what it accepts enciphers and reads back the same.

#include <cstddef>
#include <cstdint>

#include "fuzzsetup.h"
#include "stringcipher.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray cipher(reinterpret_cast<const char *>(data), int(size));
    StringCipher reader(0x5A17C06E94D3B821ULL);
    const QByteArray plain = reader.decrypt(cipher);
    check(reader.lastError() >= StringCipher::NoError && reader.lastError() <= StringCipher::IntegrityFailed);
    check(plain.size() <= StringCipher::kPlainLimit);
    if (reader.lastError() != StringCipher::NoError || size < 3)
        return 0;
    StringCipher writer(0x5A17C06E94D3B821ULL);
    check(StringCipher(0x5A17C06E94D3B821ULL).decrypt(writer.encrypt(plain)) == plain);
    return 0;
}
