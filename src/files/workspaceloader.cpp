#include "files/workspaceloader.h"

CWorkspaceLoader *CWorkspaceLoader::getInstance()
{
    static CWorkspaceLoader instance;
    return &instance;
}
