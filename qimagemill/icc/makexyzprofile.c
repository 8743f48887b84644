/* Writes the XYZ identity profile (D50, ICC version 4) that the library hands out. */
#include <lcms2.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    cmsHPROFILE profile;
    int ok;
    if (argc != 2) {
        fprintf(stderr, "usage: makexyzprofile OUT\n");
        return 2;
    }
    profile = cmsCreateXYZProfile();
    if (!profile)
        return 1;
    cmsSetProfileVersion(profile, 4.3);
    cmsMLU *text = cmsMLUalloc(NULL, 1);
    cmsMLUsetASCII(text, "en", "US", "XYZ-D50-Identity-vorn-V4");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    ok = cmsSaveProfileToFile(profile, argv[1]);
    cmsCloseProfile(profile);
    return ok ? 0 : 1;
}
