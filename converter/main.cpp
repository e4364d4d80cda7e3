#include <exception>
#include <iostream>

#include "converter/conversion.h"
#include "converter/exit_request.h"
#include "converter/options.h"

int main(int argc, char** argv) {
    std::cout << "KELVORAN: Three-item statement matrix builder utility" << std::endl;
    std::cout << "Idea and algorithms: the KELVORAN authors" << std::endl;
    std::cout << "Implementation: the KELVORAN developers" << std::endl;
    std::cout << "Contact: see README.md of this distribution" << std::endl;
    const kelvoran::Console console;
    try {
        const kelvoran::Options options = kelvoran::parseCommandLine(argc, argv, console);
        return kelvoran::runConversion(options, console);
    } catch (const kelvoran::ExitRequest& request) {
        return request.code;
    } catch (const std::exception& error) {
        // Reading the command line runs outside the conversion's handler; a
        // library failure there (memory exhausted) ends the process the same
        // way instead of aborting it.
        std::cerr << "Error: " << error.what() << std::endl;
        return kelvoran::exit_code::kRunError;
    }
}
