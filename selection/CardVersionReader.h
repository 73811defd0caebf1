#pragma once

// Reads the card's version files once per owner: the model list screen keeps one, so
// every new screen object reads the card again. Works on the global context's
// m_selectedDrive and only when that is a removable drive.
class CardVersionReader {
public:
    // Reads what has not been read yet; answers whether swversion.info has been read.
    // `autoSelected` is set when the card's vehicle was recognised in full.
    int ReadCardVersions(bool* autoSelected = nullptr);

    int m_swVersionRead = 0;
    int m_mapVersionRead = 0;
};
