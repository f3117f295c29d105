#pragma once
#include <QString>
#include <QUrl>

namespace valtrove {

// Where a window writes its preview files and which folder the previewed
// pages take as their base address, so that relative links and pictures
// resolve. Whoever creates a window decides; the program today uses its own
// folder for both, and each GUI test hands in a folder of its own.
//
// Both folders are kept as given; file() and baseUrl() add the separator.
struct PreviewLocation {
    QString fileFolder;  // the preview files are written here
    QString baseFolder;  // the pages' base address
    // Where the preview files go when fileFolder cannot take them (an
    // installed program's folder is not the user's to write); empty: nowhere.
    QString userFolder;

    // Both folders are the program directory (the default of every window),
    // with the user's own preview folder in reserve.
    static PreviewLocation ProgramDirectory();
    // Both folders are `folder`, with nothing in reserve.
    static PreviewLocation InFolder(const QString& folder);

    // `name` inside fileFolder, in native separators.
    QString file(const QString& name) const;
    // The address of `name` inside baseFolder: a page shown with this base
    // resolves its relative links against baseFolder.
    QUrl baseUrl(const QString& name) const;
    // The same place with `folder` as the pages' base, so a page shows with
    // the stylesheets and pictures of the site it belongs to; an empty
    // folder keeps the base as it is.
    PreviewLocation withBaseFolder(const QString& folder) const;
    // True when a page written to fileFolder already has the base address
    // wanted, so the written file can be shown as it is.
    bool sameFolders() const;

    // The user's own folder for preview files: "valtrove" in the user's
    // runtime folder (empty where there is none).
    static QString UserFolder();

    friend bool operator==(const PreviewLocation&, const PreviewLocation&) = default;
};

}  // namespace valtrove
