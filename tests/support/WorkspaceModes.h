#pragma once

#include <filesystem>

namespace tavlen::test {

// Gives a workspace file and its folder the modes a test asks for, as a file restored with the wrong mode or a
// folder made read-only leaves them, and makes them the user's own again as it ends.
class WorkspaceModes
{
public:
    WorkspaceModes(std::filesystem::path file, std::filesystem::perms folder, std::filesystem::perms fileModes)
        : m_file(std::move(file))
    {
        std::filesystem::permissions(m_file, fileModes);
        std::filesystem::permissions(m_file.parent_path(), folder);
    }

    ~WorkspaceModes() { restore(); }

    WorkspaceModes(const WorkspaceModes&) = delete;
    WorkspaceModes& operator=(const WorkspaceModes&) = delete;

    void restore()
    {
        using std::filesystem::perms;
        std::filesystem::permissions(m_file.parent_path(), perms::owner_all);
        std::filesystem::permissions(m_file, perms::owner_read | perms::owner_write);
    }

private:
    std::filesystem::path m_file;
};

} // namespace tavlen::test
