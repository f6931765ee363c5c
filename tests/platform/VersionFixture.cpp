// A program file with a version block of its own, for the about window's
// tests: the full set of values, or (VERSION_FIXTURE_NO_COMMENTS) all but
// "Comments" and with the pre-release flag.
// clang-format off
extern "C" __attribute__((used, section(".velmora_version"))) const char velmora_version_block[] =
        "VELMORA-VERSION-BLOCK\0"
        "CompanyName=Empresa Teste Ltda\0"
        "FileDescription=Programa de teste\0"
        "FileVersion=2.3.4.5\0"
        "InternalName=teste\0"
        "LegalCopyright=Copyright (C) Teste\0"
        "OriginalFilename=teste.bin\0"
        "ProductName=Produto Teste\0"
        "ProductVersion=2.3.4\0"
#ifndef VERSION_FIXTURE_NO_COMMENTS
        "Comments=Revisão abc123\0"
        "FileFlags=0\0"
#else
        "FileFlags=2\0"
#endif
        "FileOS=327680\0"
        "FileType=1\0"
        "FileSubtype=0\0"
        "\0";
// clang-format on

int main()
{
    return 0;
}
