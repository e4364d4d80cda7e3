#include <exception>
#include <iostream>

#include "converter/converter.h"

int main(int argc, char** argv) {
    using kelvoran::Converter;
    std::cout << "KELVORAN: Three-item statement matrix builder utility" << std::endl;
    std::cout << "Idea and algorithms: the KELVORAN authors" << std::endl;
    std::cout << "Implementation: the KELVORAN developers" << std::endl;
    std::cout << "Contact: see README.md of this distribution" << std::endl;
    try {
        Converter converter(argc, argv);
        converter.run();
    } catch (const kelvoran::ExitRequest& request) {
        return request.code;
    } catch (const std::exception& error) {
        // Building the Converter runs outside run()'s handler; a library
        // failure there (memory exhausted) must end the process the same way
        // instead of aborting it.
        std::cerr << "Error: " << error.what() << std::endl;
        return kelvoran::exit_code::kRunError;
    }
    return 0;
}
